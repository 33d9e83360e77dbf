#include "engine/render/Image.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace engine {

Image::Image(int w, int h, Color32 fill) : width(w), height(h) {
    // A negative size gives no pixels, while width and height keep the values passed in, so
    // Empty() is true.
    pixels.resize(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = fill.r;
        pixels[i + 1] = fill.g;
        pixels[i + 2] = fill.b;
        pixels[i + 3] = fill.a;
    }
}

Color32 Image::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    // At width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

void Image::FlipRows() {
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> tmp(row);
    // Half the height is enough because each step swaps a pair; with 5 rows, row 2 stays in place.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = &pixels[static_cast<size_t>(y) * row];
        uint8_t* b = &pixels[static_cast<size_t>(height - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

namespace {
// Takes ownership of data. On failure, out is left untouched.
bool FromStb(stbi_uc* data, int w, int h, Image& out, std::string* error) {
    if (!data) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable image";
        return false;
    }
    out.width = w;
    out.height = h;
    out.pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    out.FlipRows();
    return true;
}
}  // namespace

bool LoadImageFile(const std::string& path, Image& out, std::string* error) {
    int w = 0, h = 0, n = 0;
    // The final 4 makes stb expand every format to RGBA; n only receives the file's own channel
    // count.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    return FromStb(data, w, h, out, error);
}

bool LoadImageFromMemory(const uint8_t* data, size_t size, Image& out, std::string* error) {
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &n, 4);
    return FromStb(pixels, w, h, out, error);
}

bool WritePng(const std::string& path, const Image& image, std::string* error) {
    if (image.Empty()) {
        if (error) *error = "no picture";
        return false;
    }
    const int stride = image.width * 4;
    // Start at the top row and walk down with a negative stride: no copy needed.
    const uint8_t* top = image.pixels.data() + static_cast<size_t>(image.height - 1) * stride;
    // Encoded in memory and written here, so that a full disk or a failed close is seen.
    std::vector<unsigned char> png;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    };
    if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, top, -stride)) {
        if (error) *error = "the picture could not be encoded";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file && std::fwrite(png.data(), 1, png.size(), file) == png.size();
    int problem = ok ? 0 : errno;
    if (file && std::fclose(file) != 0 && ok) {
        ok = false;
        problem = errno;
    }
    if (!ok && error) *error = problem ? std::strerror(problem) : "write failed";
    return ok;
}

}  // namespace engine
