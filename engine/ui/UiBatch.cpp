/*
 * Collects the triangles of one or more canvases in a CPU mesh, then uploads and draws them
 * together. The order is Clear, Append for each canvas, then Draw; commands are drawn as they were
 * appended, so a later canvas is drawn after an earlier one. Draw leaves the CPU mesh filled, and
 * without a Clear the old triangles would be drawn again.
 */
#include "engine/ui/UiBatch.h"

#include <numeric>
#include <span>

#include "engine/render/Texture2D.h"
#include "engine/ui/Font.h"

namespace engine {

// Two position floats, two texture coordinate floats and four colour bytes make 8 + 8 + 4 = 20,
// the same layout that Reserve declares to the mesh.
static_assert(sizeof(UiVertex) == 20, "UiVertex is uploaded as it is");

UiBatch::UiBatch() {
    mesh_.MarkDynamic();
    mesh_.SetBounds(Bounds(Vector3(), Vector3(1e9f, 1e9f, 1e9f)));
    cpu_.Reserve(4096, 64);
    Reserve(4096);
}

void UiBatch::Reserve(int vertices) {
    if (vertices <= capacity_) return;
    // Grows by doubling: from 4096, a need for 5000 vertices gives 8192.
    int cap = capacity_ > 0 ? capacity_ : 1024;
    while (cap < vertices) cap *= 2;
    capacity_ = cap;
    mesh_.SetVertexBufferParams(cap, {{VertexAttribute::Position, VertexAttributeFormat::Float32, 2},
                                      {VertexAttribute::TexCoord0, VertexAttributeFormat::Float32, 2},
                                      {VertexAttribute::Color, VertexAttributeFormat::UNorm8, 4}});
    indices_.resize(static_cast<size_t>(cap));
    // Index i simply names vertex i, so the indices need filling only on growth, and Draw can pass
    // a command's vertex range as its index range.
    std::iota(indices_.begin(), indices_.end(), 0u);
    mesh_.SetIndexBufferParams(cap, IndexFormat::UInt32);
    mesh_.SetIndexBufferData(std::span<const uint32_t>(indices_));
}

void UiBatch::Append(Canvas& canvas, Vector2 targetSize, const Font* defaultFont) {
    canvas.SetScreenSize(targetSize);
    canvas.Rebuild();
    UiDrawContext ctx{defaultFont};
    for (const CanvasElement& e : canvas.Elements()) e.graphic->Populate(cpu_, e, ctx);
}

void UiBatch::Draw(OverlayContext& context) {
    const auto& vertices = cpu_.Vertices();
    const auto& commands = cpu_.Commands();
    if (vertices.empty()) return;
    // Comes before the upload because growing sets the vertex buffer up anew.
    Reserve(static_cast<int>(vertices.size()));
    mesh_.SetVertexBufferData(std::span<const UiVertex>(vertices));
    mesh_.SetSubMeshCount(static_cast<int>(commands.size()));
    for (size_t i = 0; i < commands.size(); ++i)
        mesh_.SetSubMesh(static_cast<int>(i),
                         {static_cast<int>(commands[i].firstVertex),
                          static_cast<int>(commands[i].vertexCount), MeshTopology::Triangles});
    const Matrix4x4 identity;
    for (size_t i = 0; i < commands.size(); ++i) {
        const UiDrawCommand& c = commands[i];
        // Skipping an empty command keeps i in step with the submesh numbers set above.
        if (c.vertexCount == 0) continue;
        Material& m = c.key.material ? *c.key.material : material_;
        // Solid colours sample white unless a material of their own says otherwise.
        const Texture* tex =
            c.key.texture ? c.key.texture : (c.key.material ? nullptr : Texture2D::White().get());
        context.DrawMesh(mesh_, m, identity, tex, static_cast<int>(i));
    }
}

}  // namespace engine
