#pragma once
// Turns canvases into one dynamic vertex buffer and draws it through the renderer's overlay
// context, one draw per run of the same texture and material. The buffers only grow: once warmed
// up a frame allocates nothing.
#include <cstdint>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Overlay.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiMesh.h"

namespace engine {

class UiBatch {
public:
    UiBatch();

    void Clear() { cpu_.Clear(); }
    // Lays the canvas out for a target of this size and appends its triangles.
    void Append(Canvas& canvas, Vector2 targetSize, const Font* defaultFont);
    // Uploads what was appended and draws it.
    void Draw(OverlayContext& context);

    const UiMesh& Cpu() const { return cpu_; }
    Material& DefaultMaterial() { return material_; }

private:
    void Reserve(int vertices);

    UiMesh cpu_;
    Mesh mesh_{"UI"};
    Material material_{"ui", "UI"};
    std::vector<uint32_t> indices_;
    int capacity_ = 0;
};

}  // namespace engine
