#pragma once
// Draws the immediate-mode toolkit's lists as an overlay pass over the finished screen, through the
// renderer's own meshes and materials (shader "imgui"), so every GL device we run on draws them.
//
// The owner runs the toolkit's frame (NewFrame ... Render) before the renderer draws; the pass then
// draws whatever the last Render produced, and nothing while SetVisible(false).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Overlay.h"

struct ImDrawData;

namespace engine {

class Texture2D;

class ImGuiBackend final : public OverlayPass {
public:
    // Builds the current context's font atlas into a texture of ours.
    ImGuiBackend();
    ~ImGuiBackend() override;
    ImGuiBackend(const ImGuiBackend&) = delete;
    ImGuiBackend& operator=(const ImGuiBackend&) = delete;

    void SetVisible(bool visible) { visible_ = visible; }
    bool Visible() const { return visible_; }
    // Draws made by the last pass (one per clip rectangle).
    int LastDrawCount() const { return lastDraws_; }

    void DrawOverlay(OverlayContext& context) override;
    int OverlayOrder() const override { return 1000; }  // above the game's own UI

    // Draws one finished list set; public for tests that build their own.
    void Draw(const ImDrawData& data, OverlayContext& context);

private:
    Mesh mesh_{"ImGui"};
    Material material_{"imgui", "ImGui"};
    std::shared_ptr<Texture2D> font_;
    std::vector<uint32_t> indices_;  // every list's indices, rebased onto the one vertex buffer
    int vertexCapacity_ = 0;
    int indexCapacity_ = 0;
    bool visible_ = true;
    int lastDraws_ = 0;
};

}  // namespace engine
