#pragma once
// A single-channel texture that glyphs are packed into, row by row (shelves).
#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/render/Texture2D.h"

namespace engine {

class GlyphAtlas {
public:
    explicit GlyphAtlas(int size = 1024)
        : size_(size), texture_(std::make_shared<Texture2D>(size, size, TextureFormat::Alpha8)) {
        texture_->name = "GlyphAtlas";
    }

    int Size() const { return size_; }
    // Coverage in the texture's alpha; rows are stored in the order glyphs are packed.
    uint8_t* Pixels() { return texture_->Data().data(); }
    const uint8_t* Pixels() const { return texture_->Data().data(); }
    const std::shared_ptr<Texture2D>& Texture() const { return texture_; }
    // Changes whenever the atlas is emptied: places handed out before are void.
    uint32_t Generation() const { return generation_; }
    // Pixels were written: the renderer uploads them before the next draw.
    void MarkChanged() { texture_->Apply(); }

    // Finds room for w x h pixels (plus a one-pixel gap); false when the atlas is full.
    bool Allocate(int w, int h, int& x, int& y) {
        if (w + 1 > size_ || h + 1 > size_) return false;
        if (shelfX_ + w + 1 > size_) {  // next shelf
            shelfY_ += shelfHeight_;
            shelfX_ = 0;
            shelfHeight_ = 0;
        }
        if (shelfY_ + h + 1 > size_) return false;
        x = shelfX_;
        y = shelfY_;
        shelfX_ += w + 1;
        shelfHeight_ = std::max(shelfHeight_, h + 1);
        return true;
    }
    void Clear() {
        std::fill(texture_->Data().begin(), texture_->Data().end(), 0);
        shelfX_ = shelfY_ = shelfHeight_ = 0;
        ++generation_;
        MarkChanged();
    }

private:
    int size_;
    std::shared_ptr<Texture2D> texture_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace engine
