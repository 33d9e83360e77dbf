#pragma once
// The vertices of one frame of UI, in screen pixels, grouped into draw commands by texture and
// material. Built on the CPU (no GL needed), then handed to the renderer in one vertex buffer.
#include <cstdint>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Vector2.h"

namespace engine {

class Material;
class Texture;

// Laid out for the renderer: a_Position (float x2), a_TexCoord0 (float x2), a_Color (unorm8 x4).
struct UiVertex {
    Vector2 position;  // screen pixels, origin bottom-left
    Vector2 uv;
    Color32 color;
};

// What a run of triangles samples and how: no texture is plain white; no material is the UI's own.
struct UiDrawKey {
    const Texture* texture = nullptr;
    Material* material = nullptr;
    constexpr bool operator==(const UiDrawKey&) const = default;
};

struct UiDrawCommand {
    UiDrawKey key;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

class UiMesh {
public:
    void Reserve(size_t vertices, size_t commands) {
        vertices_.reserve(vertices);
        commands_.reserve(commands);
    }
    void Clear() {
        vertices_.clear();
        commands_.clear();
        atlasReset_ = false;
    }
    // A font emptied its full glyph atlas while filling this mesh: glyphs added before are stale.
    void NoteAtlasReset() { atlasReset_ = true; }
    bool AtlasReset() const { return atlasReset_; }
    // Following triangles draw with this key; consecutive runs of one key share a command.
    void SetKey(UiDrawKey key) {
        if (!commands_.empty() && commands_.back().key == key) return;
        if (!commands_.empty() && commands_.back().vertexCount == 0) {
            commands_.back().key = key;
            return;
        }
        commands_.push_back({key, static_cast<uint32_t>(vertices_.size()), 0});
    }
    void AddTriangle(const UiVertex& a, const UiVertex& b, const UiVertex& c) {
        if (commands_.empty()) SetKey({});
        vertices_.push_back(a);
        vertices_.push_back(b);
        vertices_.push_back(c);
        commands_.back().vertexCount += 3;
    }
    // Corners in order around the quad (either winding).
    void AddQuad(const UiVertex& v0, const UiVertex& v1, const UiVertex& v2, const UiVertex& v3) {
        AddTriangle(v0, v1, v2);
        AddTriangle(v0, v2, v3);
    }

    const std::vector<UiVertex>& Vertices() const { return vertices_; }
    const std::vector<UiDrawCommand>& Commands() const { return commands_; }

private:
    std::vector<UiVertex> vertices_;
    std::vector<UiDrawCommand> commands_;
    bool atlasReset_ = false;
};

}  // namespace engine
