#include "engine/render/ImGuiBackend.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "engine/core/Rect.h"
#include "engine/render/Texture2D.h"

namespace engine {

static_assert(sizeof(ImDrawVert) == 20, "vertices are uploaded as the toolkit lays them out");

ImGuiBackend::ImGuiBackend() {
    mesh_.MarkDynamic();
    mesh_.SetBounds(Bounds(Vector3(), Vector3(1e9f, 1e9f, 1e9f)));
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "brawnfire";
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    font_ = std::make_shared<Texture2D>(width, height, TextureFormat::RGBA32);
    font_->name = "ImGuiFont";
    // Our rows run bottom first and v = 0 reads the first one: copying the atlas as it is keeps the
    // toolkit's texture coordinates right.
    std::memcpy(font_->Data().data(), pixels, static_cast<size_t>(width) * height * 4);
    font_->Apply();
    io.Fonts->SetTexID(font_.get());
}

ImGuiBackend::~ImGuiBackend() {
    if (ImGui::GetCurrentContext()) ImGui::GetIO().Fonts->SetTexID(nullptr);
}

void ImGuiBackend::DrawOverlay(OverlayContext& context) {
    lastDraws_ = 0;
    if (!visible_ || !ImGui::GetCurrentContext()) return;
    const ImDrawData* data = ImGui::GetDrawData();
    if (data && data->Valid) Draw(*data, context);
}

void ImGuiBackend::Draw(const ImDrawData& data, OverlayContext& context) {
    lastDraws_ = 0;
    if (data.TotalVtxCount <= 0 || data.TotalIdxCount <= 0) return;
    if (data.TotalVtxCount > vertexCapacity_) {
        vertexCapacity_ = std::max(data.TotalVtxCount, vertexCapacity_ * 2);
        mesh_.SetVertexBufferParams(vertexCapacity_,
                                    {{VertexAttribute::Position, VertexAttributeFormat::Float32, 2},
                                     {VertexAttribute::TexCoord0, VertexAttributeFormat::Float32, 2},
                                     {VertexAttribute::Color, VertexAttributeFormat::UNorm8, 4}});
    }
    if (data.TotalIdxCount > indexCapacity_) {
        indexCapacity_ = std::max(data.TotalIdxCount, indexCapacity_ * 2);
        indices_.resize(static_cast<size_t>(indexCapacity_));
        mesh_.SetIndexBufferParams(indexCapacity_, IndexFormat::UInt32);
    }
    // One vertex buffer for all lists: each list's indices move up by the vertices before it.
    int vertexBase = 0, indexBase = 0, commands = 0;
    for (int l = 0; l < data.CmdListsCount; ++l) {
        const ImDrawList& list = *data.CmdLists[l];
        mesh_.SetVertexBufferBytes(list.VtxBuffer.Data, sizeof(ImDrawVert), vertexBase, list.VtxBuffer.Size);
        for (int i = 0; i < list.IdxBuffer.Size; ++i)
            indices_[static_cast<size_t>(indexBase + i)] =
                static_cast<uint32_t>(vertexBase) + list.IdxBuffer[i];
        vertexBase += list.VtxBuffer.Size;
        indexBase += list.IdxBuffer.Size;
        for (const ImDrawCmd& cmd : list.CmdBuffer)
            if (!cmd.UserCallback) ++commands;
    }
    mesh_.SetIndexBufferData(std::span<const uint32_t>(indices_), 0, 0, indexBase);
    mesh_.SetSubMeshCount(std::max(commands, mesh_.SubMeshCount()));

    // The toolkit draws in pixels from the upper left, y down; the overlay's pixels run up.
    const float height = static_cast<float>(context.Height());
    const Matrix4x4 flip = Matrix4x4::Translate(Vector3(0, height, 0)) * Matrix4x4::Scale(Vector3(1, -1, 1));
    const ImVec2 origin = data.DisplayPos;
    int listIndexBase = 0, sub = 0;
    for (int l = 0; l < data.CmdListsCount; ++l) {
        const ImDrawList& list = *data.CmdLists[l];
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback) continue;  // we register none
            const float x0 = std::max(cmd.ClipRect.x - origin.x, 0.0f);
            const float y0 = std::max(cmd.ClipRect.y - origin.y, 0.0f);
            const float x1 = std::min(cmd.ClipRect.z - origin.x, static_cast<float>(context.Width()));
            const float y1 = std::min(cmd.ClipRect.w - origin.y, height);
            if (x1 <= x0 || y1 <= y0 || cmd.ElemCount == 0) continue;
            mesh_.SetSubMesh(sub, {listIndexBase + static_cast<int>(cmd.IdxOffset),
                                   static_cast<int>(cmd.ElemCount), MeshTopology::Triangles});
            context.SetScissor(Rect(x0, height - y1, x1 - x0, y1 - y0));
            const auto* texture = static_cast<const Texture*>(cmd.TextureId);
            context.DrawMesh(mesh_, material_, flip, texture ? texture : font_.get(), sub);
            ++sub;
            ++lastDraws_;
        }
        listIndexBase += list.IdxBuffer.Size;
    }
    context.ClearScissor();
}

}  // namespace engine
