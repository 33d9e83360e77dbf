/*
 * Implements the CPU side of image textures and the size and lifetime handling of render textures.
 * The factories build on the Texture2D constructor, which allocates zeroed pixels through
 * Reinitialize, and then fill them in. Pixel writes do not raise the version by themselves, so
 * code that edits a texture already in use has to call Apply afterwards.
 */
#include "engine/render/Texture.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

namespace engine {

Texture::~Texture() {
    gpu_.Release();
}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : format_(format), mipChain_(mipChain) {
    // format_ must be set by now, because the buffer size depends on BytesPerPixel.
    Reinitialize(width, height);
}

void Texture2D::Reinitialize(int width, int height) {
    // Sizes below 1 become 1, so the buffer holds at least one pixel and the clamps in GetPixel
    // have a valid range.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    data_.assign(static_cast<size_t>(width_) * height_ * BytesPerPixel(), 0);
    Apply();
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
    // Writes outside the image are dropped, while GetPixel returns the nearest edge pixel instead.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Byte offset of the pixel: in a 4 wide RGBA32 image, (1, 2) gives (2 * 4 + 1) * 4 = 36.
    size_t i = (static_cast<size_t>(y) * width_ + x) * BytesPerPixel();
    if (format_ == TextureFormat::Alpha8) {
        data_[i] = c.a;
        return;
    }
    data_[i] = c.r;
    data_[i + 1] = c.g;
    data_[i + 2] = c.b;
    data_[i + 3] = c.a;
}

Color32 Texture2D::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    size_t i = (static_cast<size_t>(y) * width_ + x) * BytesPerPixel();
    if (format_ == TextureFormat::Alpha8) return {255, 255, 255, data_[i]};
    return {data_[i], data_[i + 1], data_[i + 2], data_[i + 3]};
}

std::shared_ptr<Texture2D> Texture2D::FromImage(const Image& image, std::string name) {
    auto t = std::make_shared<Texture2D>(image.width, image.height);
    t->name = std::move(name);
    // Replaces the whole buffer, so the image must hold 4 bytes for each of its width * height
    // pixels. An empty image leaves the zeroed pixels.
    if (!image.Empty()) t->data_ = image.pixels;
    return t;
}

std::shared_ptr<Texture2D> Texture2D::Solid(Color32 color, std::string name) {
    auto t = std::make_shared<Texture2D>(1, 1);
    t->name = std::move(name);
    t->SetPixel(0, 0, color);
    return t;
}

const std::shared_ptr<Texture2D>& Texture2D::White() {
    // Created on first use and shared by all callers: changing its pixels or settings changes it
    // for everyone.
    static const auto t = Solid({255, 255, 255, 255}, "white");
    return t;
}
const std::shared_ptr<Texture2D>& Texture2D::Black() {
    static const auto t = Solid({0, 0, 0, 255}, "black");
    return t;
}
const std::shared_ptr<Texture2D>& Texture2D::Magenta() {
    static const auto t = [] {
        auto m = Solid({255, 0, 255, 255}, "missing");
        m->fallback_ = true;
        return m;
    }();
    return t;
}

std::shared_ptr<Texture2D> Texture2D::Fallback(std::string name) {
    auto m = Solid({255, 0, 255, 255}, std::move(name));
    m->fallback_ = true;
    return m;
}

std::shared_ptr<Texture2D> Texture2D::Load(const std::string& path) {
    Image image;
    std::string why;
    if (!LoadImageFile(path, image, &why)) {
        Log::Error("Texture could not be loaded: " + path + " (" + why + ")");
        // Callers get a texture even on failure, and its name still tells which file was wanted.
        return Fallback(path);
    }
    return FromImage(image, path);
}

RenderTexture::RenderTexture(const RenderTextureDescriptor& d) : desc_(d) {
    // The clamped values go back into desc_, so the descriptor and width_ and height_ agree.
    desc_.width = std::max(d.width, 1);
    desc_.height = std::max(d.height, 1);
    desc_.msaaSamples = std::max(d.msaaSamples, 1);
    width_ = desc_.width;
    height_ = desc_.height;
    if (desc_.useMipMap) filterMode = FilterMode::Trilinear;
}

RenderTexture::RenderTexture(int width, int height, int depthBits, RenderTextureFormat format)
    : RenderTexture(RenderTextureDescriptor{width, height, format, depthBits, 1, false, true}) {}

RenderTexture::~RenderTexture() {
    // Only the target needs releasing here; the base destructor runs next and releases gpu_.
    target_.Release();
}

void RenderTexture::Release() {
    target_.Release();
    gpu_.Release();
}

}  // namespace engine
