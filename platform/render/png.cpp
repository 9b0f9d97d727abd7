/*
 * Moves RGBA pixels between memory and PNG files through the stb libraries, and reads single
 * pixels as colours. Both directions pass the whole file through a byte string: writing encodes
 * first and touches the disk last, reading loads the file and then decodes it. Failures are logged
 * here and come back as false or nothing.
 */
#include "platform/render/png.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <climits>

#include "platform/core/file_write.h"
#include "platform/core/log.h"
#include "platform/core/regular_file.h"

Color PixelImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::Black();
    // Four bytes a pixel, row by row: in an image 10 wide, (3, 2) starts at byte (2 * 10 + 3) * 4
    // = 92. The casts come first so the product is not computed in int.
    const uint8_t* p =
        &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

bool WritePng(const std::string& path, const PixelImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        Log::Error("WritePng: no image to write to " + path);
        return false;
    }
    // Encoded in memory first, so the file is written, checked and renamed in one piece.
    std::string png;
    // The encoder may hand over its output in several pieces, so each is appended.
    auto append = [](void* to, void* data, int size) {
        static_cast<std::string*>(to)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(),
                               image.width * 4) == 0) {
        Log::Error("WritePng: cannot encode " + path);
        return false;
    }
    if (const std::string failure = WriteFileAtomically(path, png); !failure.empty()) {
        Log::Error("WritePng: cannot write " + path + ": " + failure);
        return false;
    }
    return true;
}

std::optional<PixelImage> ReadPng(const std::string& path) {
    std::string bytes;
    try {
        bytes = ReadRegularFile(path);
    } catch (const FileReadError& e) {
        Log::Error(std::string("ReadPng: ") + e.what());
        return std::nullopt;
    }
    int w = 0, h = 0, channels = 0;
    // The last argument asks for four channels whatever the file holds, which the size of the copy
    // below relies on; `channels` receives the file's own count.
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX)), &w, &h,
                                          &channels, 4);
    if (!data) {
        Log::Error("ReadPng: cannot read " + path + ": " +
                   (stbi_failure_reason() ? stbi_failure_reason() : "unknown"));
        return std::nullopt;
    }
    PixelImage image{w, h,
                     std::vector<uint8_t>(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4)};
    // The pixels were copied into the vector, so the decoder's buffer can go.
    stbi_image_free(data);
    return image;
}
