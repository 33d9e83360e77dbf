#pragma once
// A CPU image of 8-bit RGBA pixels, rows stored bottom-up (row 0 is the lowest, as GL and screen
// coordinates have it), and PNG reading and writing through stb.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Color.h"

namespace engine {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4, bottom row first

    Image() = default;
    Image(int w, int h, Color32 fill = {0, 0, 0, 255});

    bool Empty() const { return width <= 0 || height <= 0; }
    // y counts up from the bottom row.
    Color32 Pixel(int x, int y) const;
    void SetPixel(int x, int y, Color32 c);
    void FlipRows();
};

// Reads PNG (or any format stb_image knows) into bottom-up RGBA. On failure returns false and puts
// the reason in *error when given.
bool LoadImageFile(const std::string& path, Image& out, std::string* error = nullptr);
bool LoadImageFromMemory(const uint8_t* data, size_t size, Image& out, std::string* error = nullptr);
// Writes a PNG with the top row first, as viewers expect.
// False (with the reason in error when given) when the file could not be written completely.
bool WritePng(const std::string& path, const Image& image, std::string* error = nullptr);

}  // namespace engine
