#pragma once
// A picture for UI images: a region of a texture, in texture pixels (origin bottom-left).
#include <memory>
#include <string>

#include "engine/core/Rect.h"
#include "engine/render/Texture.h"

namespace engine {

struct Sprite {
    std::string name;
    std::shared_ptr<Texture> texture;  // null draws plain white
    Rect rect{0, 0, 1, 1};             // the region, pixels

    // The whole texture.
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture, std::string name = {}) {
        auto s = std::make_shared<Sprite>();
        s->name = std::move(name);
        if (texture)
            s->rect = Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
        s->texture = std::move(texture);
        return s;
    }

    Vector2 NativeSize() const { return rect.size(); }
    Rect UvRect() const {
        if (!texture || texture->width() <= 0 || texture->height() <= 0) return {0, 0, 1, 1};
        float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
        return {rect.x / w, rect.y / h, rect.width / w, rect.height / h};
    }
};

}  // namespace engine
