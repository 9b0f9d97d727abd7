/*
 * Builds sprites on request and remembers them by name. A picture's file is read to learn its size
 * in pixels, the borders listed for that name are checked against the size, and both go into the
 * shared sprite. Bad borders cost a sprite just its borders, while an unreadable picture gives
 * null and is not remembered, so the next request tries the file again. The caches are plain
 * statics without a lock around lookups and inserts, so calls must not overlap on several threads.
 */
#include "platform/ui/sprites.h"

#include <stb_image.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/core/log.h"
#include "platform/core/regular_file.h"
#include "platform/core/resources.h"

namespace {

const std::filesystem::path& BordersFile() {
    static const std::filesystem::path file = Resources::AssetsRoot() / "sprites" / "sprites.json";
    return file;
}

// Borders by sprite name; a list that is not there reads as none, one that cannot be read or
// is malformed is logged and read as none.
const nlohmann::json& Borders() {
    // The lambda runs on the first call alone, so a problem with the list is logged once and later
    // edits to the file are not seen by the running program.
    static const nlohmann::json borders = [] {
        std::string text;
        try {
            text = ReadRegularFile(BordersFile());
        } catch (const FileReadError& e) {
            if (e.Error() != ENOENT)
                Log::Error(std::string("Sprites: ") + e.what() + "; no sprite has borders");
            return nlohmann::json::object();
        }
        // With exceptions turned off, malformed text gives a discarded value, which is not an
        // object either, so the check below covers both cases.
        nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        if (!j.is_object()) {
            Log::Error("Sprites: " + BordersFile().string() + " is not a JSON object of sprite borders");
            return nlohmann::json::object();
        }
        return j;
    }();
    return borders;
}

// Left, bottom, right, top: each within the picture, and each pair no wider than the picture.
std::optional<std::string> BorderFault(const Vector4& border, const Vector2& size) {
    const float sides[4] = {border.x, border.y, border.z, border.w};
    for (int i = 0; i < 4; ++i) {
        const float extent = i % 2 == 0 ? size.x : size.y;
        // Even indexes are measured against the width, odd ones against the height. The negated
        // form makes NaN a fault too.
        if (!(sides[i] >= 0 && sides[i] <= extent))
            return fmt::format("\"border[{}]\" is {}: expected 0 to {} (the picture's {})", i, sides[i],
                               extent, i % 2 == 0 ? "width" : "height");
    }
    // Sides that fit one by one can still overlap: on a picture 32 wide, left 20 and right 20 each
    // pass the loop but add up to 40.
    if (border.x + border.z > size.x)
        return fmt::format("\"border\": left and right ({} + {}) are wider than the picture ({})", border.x,
                           border.z, size.x);
    if (border.y + border.w > size.y)
        return fmt::format("\"border\": bottom and top ({} + {}) are taller than the picture ({})", border.y,
                           border.w, size.y);
    return std::nullopt;
}

// A name missing from the list quietly has no borders. A name that is listed must have a valid
// "border", or the fault is logged and zeros are returned.
Vector4 BorderOf(const std::string& name, const Vector2& size) {
    const auto entry = Borders().find(name);
    if (entry == Borders().end()) return {0, 0, 0, 0};
    const auto border = entry->find("border");
    // The tests run from left to right, so the elements are looked at once the value is known to
    // be an array of four.
    if (border == entry->end() || !border->is_array() || border->size() != 4 ||
        !std::all_of(border->begin(), border->end(), [](const auto& v) { return v.is_number(); })) {
        Log::Error("Sprites: " + BordersFile().string() + ": \"" + name +
                   "\": \"border\" must be four numbers");
        return {0, 0, 0, 0};
    }
    const Vector4 sides{(*border)[0].get<float>(), (*border)[1].get<float>(), (*border)[2].get<float>(),
                        (*border)[3].get<float>()};
    if (const std::optional<std::string> fault = BorderFault(sides, size)) {
        Log::Error("Sprites: " + BordersFile().string() + ": \"" + name + "\": " + *fault + "; read as none");
        return {0, 0, 0, 0};
    }
    return sides;
}

}  // namespace

std::shared_ptr<const Sprite> Sprites::Get(std::string_view name) {
    // The transparent std::less<> lets find() compare a string_view directly, so a repeated
    // request builds no string.
    static std::map<std::string, std::shared_ptr<const Sprite>, std::less<>> loaded;
    if (auto it = loaded.find(name); it != loaded.end()) return it->second;
    const std::string key(name);
    const std::string path = (Resources::AssetsRoot() / "sprites" / (key + ".png")).string();
    std::string bytes;
    try {
        bytes = ReadRegularFile(path);
    } catch (const FileReadError& e) {
        Log::Error("Sprites: no sprite '" + key + "': " + e.what());
        return nullptr;
    }
    int width = 0, height = 0, channels = 0;
    // Reads the dimensions without decoding the pixels. stb_image takes the length as an int, so
    // it is capped at INT_MAX before the cast.
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                               static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX)), &width, &height,
                               &channels)) {
        Log::Error("Sprites: no sprite '" + key + "': " + path + " is not a readable picture");
        return nullptr;
    }
    const Vector2 size{static_cast<float>(width), static_cast<float>(height)};
    auto sprite = std::make_shared<const Sprite>(Sprite{key, path, size, BorderOf(key, size)});
    // Reached on success only; the failures above return without leaving an entry.
    return loaded[key] = sprite;
}
