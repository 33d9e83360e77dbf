/*
 * Builds the built-in meshes in code, along with a flat grid in clip space. The solids and flat
 * shapes collect vertices and clockwise triangles in a Builder, which hands them to a Mesh through
 * its simple arrays; round shapes get theirs by sweeping a profile around Y. The grid fills an
 * explicit layout instead. SharedPrimitive builds a shape on first request and then returns the
 * same mesh to everyone, so changing that mesh changes it for all its users, while CreatePrimitive
 * makes a new one each time.
 */
#include "engine/render/Primitives.h"

#include <array>
#include <cmath>
#include <vector>

#include "engine/core/Mathf.h"

namespace engine {

namespace {

// The three vertex arrays grow together in Add, so they stay equal in length and the mesh keeps
// its normals and uvs when packed.
struct Builder {
    std::vector<Vector3> p, n;
    std::vector<Vector2> uv;
    std::vector<int> tris;

    int Add(Vector3 pos, Vector3 nrm, Vector2 t) {
        p.push_back(pos);
        n.push_back(nrm);
        uv.push_back(t);
        return static_cast<int>(p.size()) - 1;
    }
    // Corners as seen from the front: bottom-left, top-left, top-right, bottom-right.
    void Quad(int bl, int tl, int tr, int br) { tris.insert(tris.end(), {bl, tl, tr, bl, tr, br}); }

    // The vertex and index bytes do not exist yet after this: they are packed at PrepareForUpload.
    // Bounds are ready, as SetVertices computes them.
    std::shared_ptr<Mesh> Build(const char* name) {
        auto m = std::make_shared<Mesh>(name);
        m->SetVertices(p);
        m->SetNormals(n);
        m->SetUVs(uv);
        m->SetTriangles(tris);
        return m;
    }
};

// One point of a profile swept around Y: radius, height, and the normal in (radial, y).
struct ProfilePoint {
    // v is the texture coordinate along the profile; u comes from the angle.
    float r, y, nr, ny, v;
};

// Profiles run from the bottom of the surface to its top; sweeping with the angle decreasing
// makes each band's quads clockwise seen from outside.
void Sweep(Builder& b, const std::vector<ProfilePoint>& profile, int slices) {
    std::vector<int> prev, cur;
    for (size_t k = 0; k < profile.size(); ++k) {
        const auto& pp = profile[k];
        cur.clear();
        // One extra column repeats the first position with u = 1 instead of 0, so the texture does
        // not run backwards across the seam. 24 slices give 25 vertices per ring.
        for (int j = 0; j <= slices; ++j) {
            // The first column lies on +Z and the next ones turn towards -X, which is to the right
            // for a viewer outside.
            float theta = -2.0f * Mathf::PI * static_cast<float>(j) / static_cast<float>(slices);
            float s = std::sin(theta), c = std::cos(theta);
            cur.push_back(b.Add({pp.r * s, pp.y, pp.r * c}, Vector3(pp.nr * s, pp.ny, pp.nr * c).Normalized(),
                                {static_cast<float>(j) / static_cast<float>(slices), pp.v}));
        }
        // Each ring joins the one below it, so the first only fills prev. Where a ring has radius
        // 0, one triangle of each quad has no area.
        if (k > 0)
            for (int j = 0; j < slices; ++j) b.Quad(prev[j], cur[j], cur[j + 1], prev[j + 1]);
        std::swap(prev, cur);
    }
}

std::shared_ptr<Mesh> Box() {
    Builder b;
    struct Face {
        Vector3 n, u;
    };
    // Each face lists its outward normal and its up direction. Faces share no vertices, giving 24
    // in all, so normals stay flat and each face has the full texture.
    const std::array<Face, 6> faces{{{{0, 0, -1}, {0, 1, 0}},
                                     {{0, 0, 1}, {0, 1, 0}},
                                     {{1, 0, 0}, {0, 1, 0}},
                                     {{-1, 0, 0}, {0, 1, 0}},
                                     {{0, 1, 0}, {0, 0, 1}},
                                     {{0, -1, 0}, {0, 0, -1}}}};
    for (auto& f : faces) {
        // For the -Z face, (0,0,-1) x (0,1,0) gives (1,0,0), so its bottom-left corner is
        // (-0.5,-0.5,-0.5).
        Vector3 r = Vector3::Cross(f.n, f.u);  // right as seen from outside
        Vector3 c = f.n * 0.5f, h = r * 0.5f, v = f.u * 0.5f;
        int bl = b.Add(c - h - v, f.n, {0, 0});
        int tl = b.Add(c - h + v, f.n, {0, 1});
        int tr = b.Add(c + h + v, f.n, {1, 1});
        int br = b.Add(c + h - v, f.n, {1, 0});
        b.Quad(bl, tl, tr, br);
    }
    return b.Build("Box");
}

// Appends an arc, both ends included, as steps + 1 points. Angles are measured up from the
// horizontal: -90 is the bottom pole, 0 the widest ring, 90 the top pole.
void Hemisphere(std::vector<ProfilePoint>& out, float centerY, float radius, float fromDeg, float toDeg,
                int steps, float v0, float v1) {
    for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(steps);
        float a = (fromDeg + (toDeg - fromDeg) * t) * Mathf::Deg2Rad;
        out.push_back({radius * std::cos(a), centerY + radius * std::sin(a), std::cos(a), std::sin(a),
                       v0 + (v1 - v0) * t});
    }
}

std::shared_ptr<Mesh> Sphere() {
    Builder b;
    std::vector<ProfilePoint> prof;
    // 17 rings of 25 vertices, 425 in all, with a diameter of 1.
    Hemisphere(prof, 0, 0.5f, -90, 90, 16, 0, 1);
    Sweep(b, prof, 24);
    return b.Build("Sphere");
}

std::shared_ptr<Mesh> Capsule() {
    Builder b;
    std::vector<ProfilePoint> prof;
    // The straight side needs no points of its own: Sweep joins the last ring here, at y -0.5, to
    // the first of the upper half, at y 0.5. That band takes v from 0.25 to 0.75, and the whole
    // capsule is 2 high.
    Hemisphere(prof, -0.5f, 0.5f, -90, 0, 8, 0, 0.25f);
    Hemisphere(prof, 0.5f, 0.5f, 0, 90, 8, 0.75f, 1);
    Sweep(b, prof, 24);
    return b.Build("Capsule");
}

std::shared_ptr<Mesh> Cylinder() {
    Builder b;
    const float r = 0.5f;
    // Bottom cap (centre outwards), side (upwards), top cap (edge inwards).
    Sweep(b, {{0, -1, 0, -1, 0}, {r, -1, 0, -1, 1}}, 24);
    // The side and the caps are separate sweeps, so the rims have their own vertices and the edges
    // stay hard. The height runs from -1 to 1.
    Sweep(b, {{r, -1, 1, 0, 0}, {r, 1, 1, 0, 1}}, 24);
    Sweep(b, {{r, 1, 0, 1, 0}, {0, 1, 0, 1, 1}}, 24);
    return b.Build("Cylinder");
}

std::shared_ptr<Mesh> Quad() {
    Builder b;
    // Faces -Z and has no back side; its corners are listed clockwise for a viewer there.
    Vector3 n{0, 0, -1};
    int bl = b.Add({-0.5f, -0.5f, 0}, n, {0, 0});
    int tl = b.Add({-0.5f, 0.5f, 0}, n, {0, 1});
    int tr = b.Add({0.5f, 0.5f, 0}, n, {1, 1});
    int br = b.Add({0.5f, -0.5f, 0}, n, {1, 0});
    b.Quad(bl, tl, tr, br);
    return b.Build("Quad");
}

std::shared_ptr<Mesh> Plane() {
    Builder b;
    const int cells = 10;
    Vector3 n{0, 1, 0};
    // Seen from above with +Z at the top of the view: right is +X.
    for (int i = 0; i <= cells; ++i)
        for (int j = 0; j <= cells; ++j) {
            // 11 points each way cover -5 to 5, and the texture spans the whole plane once.
            float u = static_cast<float>(j) / cells, v = static_cast<float>(i) / cells;
            b.Add({-5 + 10 * u, 0, -5 + 10 * v}, n, {u, v});
        }
    // Vertices were added row by row along X, so the first cell has corners 0, 11, 12 and 1.
    auto at = [&](int i, int j) { return i * (cells + 1) + j; };
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) b.Quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    return b.Build("Plane");
}

}  // namespace

std::shared_ptr<Mesh> CreatePrimitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Box:
            return Box();
        case PrimitiveType::Sphere:
            return Sphere();
        case PrimitiveType::Capsule:
            return Capsule();
        case PrimitiveType::Cylinder:
            return Cylinder();
        case PrimitiveType::Quad:
            return Quad();
        case PrimitiveType::Plane:
            return Plane();
    }
    return Box();
}

const std::shared_ptr<Mesh>& SharedPrimitive(PrimitiveType type) {
    // Indexed by the enum's value, so a new type needs a larger array. The cache holds a reference
    // to each mesh until the program ends.
    static std::array<std::shared_ptr<Mesh>, 6> cache;
    auto& slot = cache[static_cast<size_t>(type)];
    if (!slot) slot = CreatePrimitive(type);
    return slot;
}

// Names must match exactly, including case; \"Cube\" is accepted as another name for the box.
std::optional<PrimitiveType> PrimitiveFromName(std::string_view name) {
    if (name == "Box" || name == "Cube") return PrimitiveType::Box;
    if (name == "Sphere") return PrimitiveType::Sphere;
    if (name == "Capsule") return PrimitiveType::Capsule;
    if (name == "Cylinder") return PrimitiveType::Cylinder;
    if (name == "Quad") return PrimitiveType::Quad;
    if (name == "Plane") return PrimitiveType::Plane;
    return std::nullopt;
}

// Sizes below 1 become 1, which also avoids dividing by zero below. A 1 x 1 grid has 4 vertices at
// the corners of clip space, x and y from -1 to 1.
std::shared_ptr<Mesh> CreateScreenGrid(int columns, int rows) {
    columns = columns < 1 ? 1 : columns;
    rows = rows < 1 ? 1 : rows;
    auto m = std::make_shared<Mesh>("ScreenGrid");
    const int vc = (columns + 1) * (rows + 1);
    m->SetVertexBufferParams(vc, {{VertexAttribute::Position, VertexAttributeFormat::Float32, 3},
                                  {VertexAttribute::TexCoord0, VertexAttributeFormat::Float32, 2}});
    // Must be exactly 20 bytes, the stride of the layout above (12 + 8), or the copy is refused.
    struct V {
        Vector3 p;
        Vector2 uv;
    };
    std::vector<V> verts;
    verts.reserve(vc);
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j <= columns; ++j) {
            float u = static_cast<float>(j) / columns, v = static_cast<float>(i) / rows;
            verts.push_back({{2 * u - 1, 2 * v - 1, 0}, {u, v}});
        }
    m->SetVertexBufferData(std::span<const V>(verts));
    std::vector<uint32_t> idx;
    idx.reserve(static_cast<size_t>(columns) * rows * 6);
    // For a 1 x 1 grid the indices are 0, 1, 2, 3, 2, 1: counter-clockwise with x right and y up,
    // the reverse of Builder's quads.
    auto v = [&](int i, int j) { return static_cast<uint32_t>(i * (columns + 1) + j); };
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            idx.insert(idx.end(),
                       {v(i, j), v(i, j + 1), v(i + 1, j), v(i + 1, j + 1), v(i + 1, j), v(i, j + 1)});
    // Comes before the data call, which checks against this count and format.
    m->SetIndexBufferParams(static_cast<int>(idx.size()), IndexFormat::UInt32);
    m->SetIndexBufferData(std::span<const uint32_t>(idx));
    m->SetSubMesh(0, {0, static_cast<int>(idx.size()), MeshTopology::Triangles});
    // Explicit vertex data does not update the bounds, so they are set by hand.
    m->SetBounds(Bounds({0, 0, 0}, {2, 2, 0}));
    return m;
}

}  // namespace engine
