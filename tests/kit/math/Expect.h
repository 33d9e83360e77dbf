/*
 * Compares vectors and quaternions component by component with an absolute tolerance, naming the
 * component that fails.
 */
#pragma once
// Near-equality checks for the engine's math types, shared by the kit's tests.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace kit_test {

inline void ExpectNear(engine::Vector3 got, engine::Vector3 want, float eps = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, eps) << "x";
    EXPECT_NEAR(got.y, want.y, eps) << "y";
    EXPECT_NEAR(got.z, want.z, eps) << "z";
}

inline void ExpectNear(engine::Quaternion got, engine::Quaternion want, float eps = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, eps) << "x";
    EXPECT_NEAR(got.y, want.y, eps) << "y";
    EXPECT_NEAR(got.z, want.z, eps) << "z";
    EXPECT_NEAR(got.w, want.w, eps) << "w";
}

// A quaternion and its negation describe the same rotation but fail a comparison by component, so
// a test can compare against this form too.
inline engine::Quaternion Negated(engine::Quaternion q) {
    return {-q.x, -q.y, -q.z, -q.w};
}

}  // namespace kit_test
