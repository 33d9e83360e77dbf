#pragma once
// Geometry with an explicit vertex layout: one interleaved vertex stream whose attributes (semantic,
// format, dimension) the caller lists, 16- or 32-bit indices and sub-meshes.
//
// Two ways to fill it:
//  - explicit: SetVertexBufferParams(count, layout) then SetVertexBufferData(...) (the particle mesh:
//    float32x4 position, unorm8x4 normal, unorm8x4 colour), SetIndexBufferParams / SetIndexBufferData,
//    SetSubMesh;
//  - simple arrays: SetVertices / SetNormals / SetUVs / SetColors / SetTriangles, packed into the
//    standard layout on upload.
// Updating data of the same size reuses the GL buffers (glBufferSubData); only a size change
// reallocates them. Shader inputs are fixed per semantic: see VertexAttribute.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Color.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/core/Vector4.h"
#include "engine/render/GpuHandles.h"

namespace engine {

// The value is the shader input location: layout(location = N) in the vertex shader.
enum class VertexAttribute : uint8_t {
    Position = 0,   // a_Position
    Normal = 1,     // a_Normal
    Color = 2,      // a_Color
    TexCoord0 = 3,  // a_TexCoord0
    TexCoord1 = 4,  // a_TexCoord1
    Tangent = 5,    // a_Tangent
    Custom0 = 6,    // a_Custom0 .. a_Custom3: whatever the shader wants
    Custom1 = 7,
    Custom2 = 8,
    Custom3 = 9,
};
inline constexpr int kVertexAttributeCount = 10;

enum class VertexAttributeFormat : uint8_t {
    Float32,  // 4 bytes per component
    UNorm8,   // 1 byte, read as 0..1
    SNorm8,   // 1 byte, read as -1..1
    UNorm16,  // 2 bytes, read as 0..1
};

struct VertexAttributeDescriptor {
    VertexAttribute attribute = VertexAttribute::Position;
    VertexAttributeFormat format = VertexAttributeFormat::Float32;
    int dimension = 3;  // 1..4
};

enum class IndexFormat : uint8_t { UInt16, UInt32 };
enum class MeshTopology : uint8_t { Triangles, Lines, Points };

struct SubMeshDescriptor {
    int indexStart = 0;
    int indexCount = 0;
    MeshTopology topology = MeshTopology::Triangles;
};

class Mesh {
public:
    explicit Mesh(std::string name = {});
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::string name;
    // A hint that the data changes often (GL_DYNAMIC_DRAW).
    void MarkDynamic() { dynamic_ = true; }
    bool IsDynamic() const { return dynamic_; }

    // --- explicit layout ---
    // Sets the vertex count and layout; the vertex data is kept when the byte size stays the same.
    void SetVertexBufferParams(int vertexCount, std::span<const VertexAttributeDescriptor> layout);
    void SetVertexBufferParams(int vertexCount, std::initializer_list<VertexAttributeDescriptor> layout) {
        SetVertexBufferParams(vertexCount,
                              std::span<const VertexAttributeDescriptor>(layout.begin(), layout.size()));
    }
    // Copies count vertices of the caller's struct (whose size must be the stride) starting at
    // data[dataStart] into vertex meshStart on. No allocation.
    template <class V>
    void SetVertexBufferData(std::span<const V> data, int dataStart = 0, int meshStart = 0, int count = -1) {
        if (count < 0) count = static_cast<int>(data.size()) - dataStart;
        SetVertexBufferBytes(data.data() + dataStart, sizeof(V), meshStart, count);
    }
    // Trades the vertex data with bytes of the same size (else copies nothing and logs); of the new
    // data the first changedBytes differ from the old. For double-buffered writers.
    void SwapVertexData(std::vector<uint8_t>& bytes, size_t changedBytes);
    // Raw copy of count vertices of vertexSize bytes each (vertexSize must equal Stride()).
    void SetVertexBufferBytes(const void* data, size_t vertexSize, int meshStart, int count);
    void SetIndexBufferParams(int indexCount, IndexFormat format);
    void SetIndexBufferData(std::span<const uint16_t> indices, int dataStart = 0, int meshStart = 0,
                            int count = -1);
    void SetIndexBufferData(std::span<const uint32_t> indices, int dataStart = 0, int meshStart = 0,
                            int count = -1);
    void SetSubMeshCount(int count);
    void SetSubMesh(int index, const SubMeshDescriptor& desc);

    // --- simple arrays (standard layout: position, normal, uv, colour when present) ---
    void SetVertices(std::span<const Vector3> positions);
    void SetNormals(std::span<const Vector3> normals);
    void SetUVs(std::span<const Vector2> uvs);
    void SetColors(std::span<const Color32> colors);
    // One triangle list as sub-mesh `subMesh`; picks 16-bit indices when they fit.
    void SetTriangles(std::span<const int> triangles, int subMesh = 0);
    void RecalculateNormals();
    void RecalculateBounds();
    // Vertex positions / indices as last set through the simple arrays (empty otherwise).
    const std::vector<Vector3>& Vertices() const { return positions_; }
    const std::vector<Vector3>& Normals() const { return normals_; }
    const std::vector<Vector2>& UVs() const { return uvs_; }

    // --- layout and data ---
    int VertexCount() const { return vertexCount_; }
    int Stride() const { return stride_; }
    const std::vector<VertexAttributeDescriptor>& Layout() const { return layout_; }
    // Byte offset of the attribute in a vertex, or -1 when the layout lacks it.
    int AttributeOffset(VertexAttribute a) const { return offsets_[static_cast<int>(a)]; }
    const std::vector<uint8_t>& VertexData() const { return vertexData_; }
    // Direct write access; counts as a change of the whole vertex data.
    uint8_t* MutableVertexData() {
        ++vertexVersion_;
        MarkAllVertexBytes();
        return vertexData_.data();
    }
    int IndexCount() const { return indexCount_; }
    IndexFormat GetIndexFormat() const { return indexFormat_; }
    const std::vector<uint8_t>& IndexData() const { return indexData_; }
    int SubMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    const SubMeshDescriptor& SubMesh(int i) const { return subMeshes_[i]; }

    Bounds bounds;
    void SetBounds(const Bounds& b) { bounds = b; }

    static int FormatSize(VertexAttributeFormat f);

    // Renderer side: packs the simple arrays when they changed, and tells what changed since the
    // last upload.
    void PrepareForUpload();
    uint64_t LayoutVersion() const { return layoutVersion_; }
    uint64_t VertexVersion() const { return vertexVersion_; }
    // The bytes of VertexData() written since the renderer last took them, as [begin, end).
    std::pair<size_t, size_t> ChangedVertexBytes() const {
        return {std::min(changedBegin_, vertexData_.size()), std::min(changedEnd_, vertexData_.size())};
    }
    void VertexBytesTaken() const {
        changedBegin_ = SIZE_MAX;
        changedEnd_ = 0;
    }
    uint64_t IndexVersion() const { return indexVersion_; }
    GpuMesh& Gpu() const { return gpu_; }

private:
    void PackArrays();
    void MarkAllVertexBytes() {
        changedBegin_ = 0;
        changedEnd_ = SIZE_MAX;
    }

    bool dynamic_ = false;
    int vertexCount_ = 0;
    int stride_ = 0;
    std::vector<VertexAttributeDescriptor> layout_;
    int offsets_[kVertexAttributeCount];
    std::vector<uint8_t> vertexData_;
    int indexCount_ = 0;
    IndexFormat indexFormat_ = IndexFormat::UInt16;
    std::vector<uint8_t> indexData_;
    std::vector<SubMeshDescriptor> subMeshes_;

    std::vector<Vector3> positions_, normals_;
    std::vector<Vector2> uvs_;
    std::vector<Color32> colors_;
    std::vector<std::vector<int>> triangles_;
    bool arraysDirty_ = false;

    uint64_t layoutVersion_ = 1, vertexVersion_ = 1, indexVersion_ = 1;
    mutable size_t changedBegin_ = 0, changedEnd_ = SIZE_MAX;
    mutable GpuMesh gpu_;
};

}  // namespace engine
