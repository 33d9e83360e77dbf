#pragma once
// Near-equality checks for the engine's math types, shared by every test program. A failure names
// both values in full, the largest component difference and the tolerance, and `what` when given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

namespace test_support {

inline std::string Show(engine::Vector2 v) {
    std::ostringstream s;
    s.precision(7);
    s << "(" << v.x << ", " << v.y << ")";
    return s.str();
}
inline std::string Show(engine::Vector3 v) {
    std::ostringstream s;
    s.precision(7);
    s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return s.str();
}
inline std::string Show(engine::Quaternion q) {
    std::ostringstream s;
    s.precision(7);
    s << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
    return s.str();
}

template <class V, size_t N>
::testing::AssertionResult NearResult(V got, V want, const float (&diffs)[N], float eps, const char* what) {
    float worst = 0;
    bool ok = true;
    for (float d : diffs) {
        if (!(d <= eps)) ok = false;  // NaN fails too
        worst = std::max(worst, d);
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << (what && *what ? std::string(what) + ": " : std::string()) << "got " << Show(got) << ", want "
           << Show(want) << " (off by " << worst << ", tolerance " << eps << ")";
}

inline ::testing::AssertionResult Near(engine::Vector2 got, engine::Vector2 want, float eps = 1e-5f,
                                       const char* what = "") {
    const float d[] = {std::fabs(got.x - want.x), std::fabs(got.y - want.y)};
    return NearResult(got, want, d, eps, what);
}
inline ::testing::AssertionResult Near(engine::Vector3 got, engine::Vector3 want, float eps = 1e-5f,
                                       const char* what = "") {
    const float d[] = {std::fabs(got.x - want.x), std::fabs(got.y - want.y), std::fabs(got.z - want.z)};
    return NearResult(got, want, d, eps, what);
}
inline ::testing::AssertionResult Near(engine::Quaternion got, engine::Quaternion want, float eps = 1e-5f,
                                       const char* what = "") {
    const float d[] = {std::fabs(got.x - want.x), std::fabs(got.y - want.y), std::fabs(got.z - want.z),
                       std::fabs(got.w - want.w)};
    return NearResult(got, want, d, eps, what);
}

// The checks as statements; a failure is reported at the caller's line.
#define EXPECT_NEAR_V(...) EXPECT_TRUE(::test_support::Near(__VA_ARGS__))
#define ASSERT_NEAR_V(...) ASSERT_TRUE(::test_support::Near(__VA_ARGS__))

inline engine::Quaternion Negated(engine::Quaternion q) {
    return {-q.x, -q.y, -q.z, -q.w};
}

}  // namespace test_support
