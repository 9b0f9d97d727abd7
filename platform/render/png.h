// RGBA images and PNG files (stb_image_write to save, stb_image to read): screenshots, sprites.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"

// Rows from the top, four bytes a pixel.
struct PixelImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    // The pixel at (x, y) from the top left, as 0..1 colour; black outside the image.
    Color At(int x, int y) const;
};

// False (with an error logged naming the file and the reason) when it cannot be written; the
// file is then as it was (see file_write.h).
bool WritePng(const std::string& path, const PixelImage& image);
// Nothing (with an error logged naming the file) when it is missing, not a regular file or not
// an image.
std::optional<PixelImage> ReadPng(const std::string& path);
