#include "engine/render/Mesh.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {

Mesh::Mesh(std::string n) : name(std::move(n)) {
    // -1 marks an attribute the layout lacks; 0 would be a real offset, that of the first
    // attribute.
    std::fill(std::begin(offsets_), std::end(offsets_), -1);
}

Mesh::~Mesh() {
    gpu_.Release();
}

int Mesh::FormatSize(VertexAttributeFormat f) {
    switch (f) {
        case VertexAttributeFormat::Float32:
            return 4;
        case VertexAttributeFormat::UNorm16:
            return 2;
        case VertexAttributeFormat::UNorm8:
        case VertexAttributeFormat::SNorm8:
            return 1;
    }
    return 4;
}

void Mesh::SetVertexBufferParams(int vertexCount, std::span<const VertexAttributeDescriptor> layout) {
    std::fill(std::begin(offsets_), std::end(offsets_), -1);
    layout_.assign(layout.begin(), layout.end());
    int offset = 0;
    for (auto& a : layout_) {
        a.dimension = std::clamp(a.dimension, 1, 4);
        offsets_[static_cast<int>(a.attribute)] = offset;
        int size = FormatSize(a.format) * a.dimension;
        // GL wants each attribute 4-byte aligned.
        offset += (size + 3) & ~3;
    }
    stride_ = offset;
    vertexCount_ = std::max(vertexCount, 0);
    vertexData_.resize(static_cast<size_t>(stride_) * vertexCount_);
    ++layoutVersion_;
    ++vertexVersion_;
    MarkAllVertexBytes();
}

void Mesh::SwapVertexData(std::vector<uint8_t>& bytes, size_t changedBytes) {
    if (bytes.size() != vertexData_.size()) {
        Log::Error("Mesh " + name + ": swapped vertex data is " + std::to_string(bytes.size()) +
                   " bytes, not " + std::to_string(vertexData_.size()));
        return;
    }
    vertexData_.swap(bytes);
    if (changedBytes == 0) return;
    ++vertexVersion_;
    if (changedEnd_ != SIZE_MAX) {
        changedBegin_ = 0;
        changedEnd_ = std::max(changedEnd_, std::min(changedBytes, vertexData_.size()));
    }
}

void Mesh::SetVertexBufferBytes(const void* data, size_t vertexSize, int meshStart, int count) {
    if (count <= 0) return;
    if (static_cast<int>(vertexSize) != stride_ || meshStart < 0 || meshStart + count > vertexCount_) {
        Log::Error("Mesh " + name + ": vertex data does not fit the layout (stride " +
                   std::to_string(stride_) + ", given " + std::to_string(vertexSize) + ")");
        return;
    }
    const size_t begin = static_cast<size_t>(meshStart) * stride_,
                 bytes = static_cast<size_t>(count) * stride_;
    std::memcpy(vertexData_.data() + begin, data, bytes);
    ++vertexVersion_;
    // A range already open to the end (all of it) stays so.
    if (changedEnd_ != SIZE_MAX) {
        changedBegin_ = std::min(changedBegin_, begin);
        changedEnd_ = std::max(changedEnd_, begin + bytes);
    }
}

void Mesh::SetIndexBufferParams(int indexCount, IndexFormat format) {
    indexCount_ = std::max(indexCount, 0);
    indexFormat_ = format;
    // Resizing keeps the leading bytes as they are, so after a format change the indices must be
    // set again.
    indexData_.resize(static_cast<size_t>(indexCount_) * (format == IndexFormat::UInt16 ? 2 : 4));
    ++indexVersion_;
}

namespace {
// A negative count means the rest of the source: 10 indices with dataStart 4 copy 6. Returns false
// for a range that does not fit and also for an empty copy, which the callers then log as an
// error. They compare the format first, so sizeof(T) matches the width of the stored indices.
template <class T>
bool CopyIndices(std::vector<uint8_t>& dst, int indexCount, std::span<const T> src, int dataStart,
                 int meshStart, int count) {
    if (count < 0) count = static_cast<int>(src.size()) - dataStart;
    if (count <= 0) return false;
    if (dataStart < 0 || meshStart < 0 || meshStart + count > indexCount ||
        dataStart + count > static_cast<int>(src.size()))
        return false;
    std::memcpy(dst.data() + static_cast<size_t>(meshStart) * sizeof(T), src.data() + dataStart,
                count * sizeof(T));
    return true;
}
}  // namespace

void Mesh::SetIndexBufferData(std::span<const uint16_t> indices, int dataStart, int meshStart, int count) {
    if (indexFormat_ != IndexFormat::UInt16 ||
        !CopyIndices(indexData_, indexCount_, indices, dataStart, meshStart, count)) {
        Log::Error("Mesh " + name + ": index data does not fit the index buffer");
        return;
    }
    ++indexVersion_;
}

void Mesh::SetIndexBufferData(std::span<const uint32_t> indices, int dataStart, int meshStart, int count) {
    if (indexFormat_ != IndexFormat::UInt32 ||
        !CopyIndices(indexData_, indexCount_, indices, dataStart, meshStart, count)) {
        Log::Error("Mesh " + name + ": index data does not fit the index buffer");
        return;
    }
    ++indexVersion_;
}

void Mesh::SetSubMeshCount(int count) {
    subMeshes_.resize(static_cast<size_t>(std::max(count, 0)));
}

// An index past the end grows the list, and the sub-meshes in between start out empty. The next
// packing of the simple arrays discards these entries.
void Mesh::SetSubMesh(int index, const SubMeshDescriptor& desc) {
    if (index < 0) return;
    if (index >= SubMeshCount()) SetSubMeshCount(index + 1);
    subMeshes_[index] = desc;
}

// The one array setter that also updates the bounds, since they depend on positions alone.
void Mesh::SetVertices(std::span<const Vector3> p) {
    positions_.assign(p.begin(), p.end());
    arraysDirty_ = true;
    RecalculateBounds();
}
// The length should match the positions by the time of packing; otherwise the array is left out of
// the layout. The same goes for uvs and colours.
void Mesh::SetNormals(std::span<const Vector3> n) {
    normals_.assign(n.begin(), n.end());
    arraysDirty_ = true;
}
void Mesh::SetUVs(std::span<const Vector2> uv) {
    uvs_.assign(uv.begin(), uv.end());
    arraysDirty_ = true;
}
void Mesh::SetColors(std::span<const Color32> c) {
    colors_.assign(c.begin(), c.end());
    arraysDirty_ = true;
}
void Mesh::SetTriangles(std::span<const int> t, int subMesh) {
    if (subMesh < 0) return;
    // Skipped sub-meshes become empty lists, so sub-mesh numbers stay equal to list positions.
    if (static_cast<int>(triangles_.size()) <= subMesh) triangles_.resize(subMesh + 1);
    triangles_[subMesh].assign(t.begin(), t.end());
    arraysDirty_ = true;
}

void Mesh::RecalculateBounds() {
    // Explicit vertex bytes are not looked at: on a mesh filled that way this resets the bounds to
    // the default.
    if (positions_.empty()) {
        bounds = {};
        return;
    }
    Vector3 mn = positions_[0], mx = positions_[0];
    for (auto& p : positions_) {
        mn = Vector3::Min(mn, p);
        mx = Vector3::Max(mx, p);
    }
    bounds.SetMinMax(mn, mx);
}

// Each cross product is as long as twice its triangle's area, so large triangles weigh more in the
// average. Faces that share a vertex are smoothed together; a hard edge needs separate vertices.
void Mesh::RecalculateNormals() {
    normals_.assign(positions_.size(), Vector3::Zero());
    for (auto& tris : triangles_)
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            int a = tris[i], b = tris[i + 1], c = tris[i + 2];
            if (a < 0 || b < 0 || c < 0 || a >= static_cast<int>(positions_.size()) ||
                b >= static_cast<int>(positions_.size()) || c >= static_cast<int>(positions_.size()))
                continue;
            // Clockwise front faces (left-handed world): this cross product points outward.
            Vector3 n = Vector3::Cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
            normals_[a] += n;
            normals_[b] += n;
            normals_[c] += n;
        }
    for (auto& n : normals_) n = n.Normalized();
    arraysDirty_ = true;
}

void Mesh::PrepareForUpload() {
    if (arraysDirty_) PackArrays();
}

void Mesh::PackArrays() {
    arraysDirty_ = false;
    const int n = static_cast<int>(positions_.size());
    std::vector<VertexAttributeDescriptor> layout{
        {VertexAttribute::Position, VertexAttributeFormat::Float32, 3}};
    bool hasN = static_cast<int>(normals_.size()) == n, hasUv = static_cast<int>(uvs_.size()) == n,
         hasC = static_cast<int>(colors_.size()) == n;
    if (hasN) layout.push_back({VertexAttribute::Normal, VertexAttributeFormat::Float32, 3});
    if (hasUv) layout.push_back({VertexAttribute::TexCoord0, VertexAttributeFormat::Float32, 2});
    if (hasC) layout.push_back({VertexAttribute::Color, VertexAttributeFormat::UNorm8, 4});
    bool sameLayout =
        layout.size() == layout_.size() && vertexCount_ == n &&
        std::equal(layout.begin(), layout.end(), layout_.begin(), [](auto& a, auto& b) {
            return a.attribute == b.attribute && a.format == b.format && a.dimension == b.dimension;
        });
    if (!sameLayout) SetVertexBufferParams(n, layout);
    for (int i = 0; i < n; ++i) {
        uint8_t* v = vertexData_.data() + static_cast<size_t>(i) * stride_;
        std::memcpy(v + AttributeOffset(VertexAttribute::Position), &positions_[i], 12);
        if (hasN) std::memcpy(v + AttributeOffset(VertexAttribute::Normal), &normals_[i], 12);
        if (hasUv) std::memcpy(v + AttributeOffset(VertexAttribute::TexCoord0), &uvs_[i], 8);
        if (hasC) std::memcpy(v + AttributeOffset(VertexAttribute::Color), &colors_[i], 4);
    }
    ++vertexVersion_;
    MarkAllVertexBytes();

    size_t total = 0;
    for (auto& t : triangles_) total += t.size();
    bool small = n <= 65536;
    SetIndexBufferParams(static_cast<int>(total), small ? IndexFormat::UInt16 : IndexFormat::UInt32);
    subMeshes_.assign(triangles_.size(), {});
    size_t at = 0;
    for (size_t s = 0; s < triangles_.size(); ++s) {
        subMeshes_[s] = {static_cast<int>(at), static_cast<int>(triangles_[s].size()),
                         MeshTopology::Triangles};
        for (int idx : triangles_[s]) {
            uint32_t v = static_cast<uint32_t>(std::clamp(idx, 0, std::max(n - 1, 0)));
            if (small) {
                auto w = static_cast<uint16_t>(v);
                std::memcpy(indexData_.data() + at * 2, &w, 2);
            } else {
                std::memcpy(indexData_.data() + at * 4, &v, 4);
            }
            ++at;
        }
    }
}

}  // namespace engine
