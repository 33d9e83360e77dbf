#pragma once
// What a material samples: an image (Texture2D) or what a camera drew (RenderTexture).
#include <cstdint>
#include <string>

#include "engine/render/GpuHandles.h"

namespace engine {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Clamp, Repeat };

class Texture {
public:
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    std::string name;
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;

    int width() const { return width_; }
    int height() const { return height_; }

    // Renderer side.
    GpuTexture& Gpu() const { return gpu_; }

protected:
    Texture() = default;
    int width_ = 0;
    int height_ = 0;
    mutable GpuTexture gpu_;
};

}  // namespace engine
