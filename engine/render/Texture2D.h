#pragma once
// An image texture: pixels on the CPU, uploaded by the renderer when they change (Apply).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"

namespace engine {

enum class TextureFormat {
    RGBA32,  // 4 bytes per pixel
    Alpha8,  // 1 byte per pixel, sampled as (1, 1, 1, a): glyph atlases, masks
};

class Texture2D final : public Texture {
public:
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);

    // Reads an image file. A missing or unreadable file logs an error naming it and gives the
    // magenta fallback (IsFallback() true), so the game keeps running and the fault is visible.
    static std::shared_ptr<Texture2D> Load(const std::string& path);
    static std::shared_ptr<Texture2D> FromImage(const Image& image, std::string name = {});
    static std::shared_ptr<Texture2D> Solid(Color32 color, std::string name = {});
    // Shared 1x1 textures: materials without a texture sample white.
    static const std::shared_ptr<Texture2D>& White();
    static const std::shared_ptr<Texture2D>& Black();
    static const std::shared_ptr<Texture2D>& Magenta();
    // A new magenta texture marked as fallback, named after what it stands in for.
    static std::shared_ptr<Texture2D> Fallback(std::string name);

    TextureFormat format() const { return format_; }
    bool mipChain() const { return mipChain_; }
    bool IsFallback() const { return fallback_; }
    int BytesPerPixel() const { return format_ == TextureFormat::Alpha8 ? 1 : 4; }

    // Raw pixels, bottom row first. Write into them, then Apply().
    std::vector<uint8_t>& Data() { return data_; }
    const std::vector<uint8_t>& Data() const { return data_; }
    void SetPixel(int x, int y, Color32 c);
    Color32 GetPixel(int x, int y) const;
    // Changes the size (contents become zero).
    void Reinitialize(int width, int height);
    // Marks the pixels changed: the renderer uploads them before the next draw that samples them.
    void Apply() { ++version_; }
    uint64_t Version() const { return version_; }

private:
    TextureFormat format_;
    bool mipChain_;
    bool fallback_ = false;
    std::vector<uint8_t> data_;
    uint64_t version_ = 1;
};

}  // namespace engine
