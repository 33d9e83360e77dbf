// Built-in meshes: every triangle winds clockwise seen from outside (the renderer culls the other
// side), and the stored normals agree with the faces.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "engine/render/Primitives.h"
#include "engine/render/QualitySettings.h"

namespace engine {
namespace {

// Builds each primitive on the CPU, walks its index triples and compares the direction each
// triangle faces with its stored normals and with a point known to lie behind it. PrimitiveCase
// supplies that point. The remaining tests cover sizes, lookup by name, the shared instances and
// the limits put on quality settings, all without a GL context.
struct PrimitiveCase {
    PrimitiveType type;
    const char* name;
    Vector3 behind;  // a point behind every face (inside the closed shapes)
};
inline void PrintTo(const PrimitiveCase& c, std::ostream* os) {
    *os << c.name;
}

class PrimitiveWinding : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveWinding, FacesPointOutwardAndMatchTheirNormals) {
    const auto& c = GetParam();
    auto mesh = CreatePrimitive(c.type);
    mesh->PrepareForUpload();
    const auto& p = mesh->Vertices();
    const auto& n = mesh->Normals();
    ASSERT_FALSE(p.empty());
    ASSERT_EQ(n.size(), p.size());
    const auto& idx = mesh->IndexData();
    // The loop copies two bytes per index, so wider indices would be misread.
    ASSERT_EQ(mesh->GetIndexFormat(), IndexFormat::UInt16);
    int checked = 0;
    // i counts indices, not bytes: for i = 3 the copies start at bytes 6, 8 and 10.
    for (size_t i = 0; i + 2 < static_cast<size_t>(mesh->IndexCount()); i += 3) {
        uint16_t a, b, d;
        std::memcpy(&a, &idx[i * 2], 2);
        std::memcpy(&b, &idx[i * 2 + 2], 2);
        std::memcpy(&d, &idx[i * 2 + 4], 2);
        // Points to the side from which a, b, d run clockwise. For (0,0,0), (0,1,0), (1,1,0) it is
        // (0,0,-1), towards a viewer on the negative z side.
        Vector3 face = Vector3::Cross(p[b] - p[a], p[d] - p[a]);
        if (face.Magnitude() < 1e-6f) continue;  // pole caps have degenerate slivers
        Vector3 centre = (p[a] + p[b] + p[d]) / 3;
        Vector3 avgNormal = n[a] + n[b] + n[d];
        EXPECT_GT(Vector3::Dot(face, avgNormal), 0) << c.name << " triangle " << i / 3;
        // Catches a face whose winding and normals are both turned inward, which would still agree
        // with each other in the check above.
        EXPECT_GT(Vector3::Dot(face, centre - c.behind), 0) << c.name << " triangle " << i / 3;
        ++checked;
    }
    // If every triangle were skipped as degenerate, the loop would pass without testing anything.
    EXPECT_GT(checked, 0);
}

// The closed shapes use their centre. Quad and Plane have no inside, so their point lies one unit
// away on the side that is not seen.
INSTANTIATE_TEST_SUITE_P(All, PrimitiveWinding,
                         ::testing::Values(PrimitiveCase{PrimitiveType::Box, "Box", {0, 0, 0}},
                                           PrimitiveCase{PrimitiveType::Sphere, "Sphere", {0, 0, 0}},
                                           PrimitiveCase{PrimitiveType::Capsule, "Capsule", {0, 0, 0}},
                                           PrimitiveCase{PrimitiveType::Cylinder, "Cylinder", {0, 0, 0}},
                                           PrimitiveCase{PrimitiveType::Quad, "Quad", {0, 0, 1}},
                                           PrimitiveCase{PrimitiveType::Plane, "Plane", {0, -1, 0}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Primitives, SizesAndNames) {
    EXPECT_EQ(CreatePrimitive(PrimitiveType::Box)->bounds, Bounds({0, 0, 0}, {1, 1, 1}));
    EXPECT_EQ(CreatePrimitive(PrimitiveType::Capsule)->bounds.size.y, 2.0f);
    EXPECT_EQ(CreatePrimitive(PrimitiveType::Plane)->bounds.size.x, 10.0f);
    EXPECT_EQ(PrimitiveFromName("Cube"), PrimitiveType::Box);
    // An unknown name gives an empty optional, not some default shape.
    EXPECT_FALSE(PrimitiveFromName("Teapot").has_value());
    // Two requests must return the same mesh object, not two equal ones.
    EXPECT_EQ(SharedPrimitive(PrimitiveType::Sphere).get(), SharedPrimitive(PrimitiveType::Sphere).get());
}

TEST(QualitySettingsSanitized, KeepsValuesTheRendererCanUse) {
    struct Case {
        QualitySettings in;
        // The most samples the GPU offers. A request for 8 with a limit of 4 becomes 4, while 3
        // with a limit of 8 drops to 2.
        int maxSamples;
        QualitySettings out;
    };
    const Case cases[] = {
        {{2048, 64, 1, 1, 1}, 8, {2048, 64, 1, 1, 1}},
        {{1024, 50, 0, 3, 1}, 8, {1024, 50, 1, 2, 1}},   // cascades at least 1, msaa a power of two
        {{1024, 50, 9, 8, 1}, 4, {1024, 50, 4, 4, 1}},   // at most 4 cascades, what the GPU has
        {{-5, -1, 2, 0, 0.01f}, 8, {0, 0, 2, 1, 0.1f}},  // negative resolution turns shadows off
        {{100000, 10, 2, 1, 5}, 8, {8192, 10, 2, 1, 2}},
    };
    // Other values are pulled to the nearest limit: a resolution of 100000 becomes 8192, and a
    // last field of 0.01 or 5 becomes 0.1 or 2.
    for (const auto& c : cases) EXPECT_EQ(c.in.Sanitized(c.maxSamples), c.out);
}

}  // namespace
}  // namespace engine
