#include "platform/ui/sprites.h"

#include <stb_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/log.h"
#include "platform/core/resources.h"

namespace {

// Borders by sprite name; a missing or malformed list is logged and read as none.
const nlohmann::json& Borders() {
    static const nlohmann::json borders = [] {
        const std::filesystem::path file = Resources::AssetsRoot() / "sprites" / "sprites.json";
        std::ifstream in(file);
        if (!in) return nlohmann::json::object();
        nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (!j.is_object()) {
            Log::Error("Sprites: " + file.string() + " is not a JSON object of sprite borders");
            return nlohmann::json::object();
        }
        return j;
    }();
    return borders;
}

Vector4 BorderOf(const std::string& name) {
    const auto entry = Borders().find(name);
    if (entry == Borders().end()) return {0, 0, 0, 0};
    const auto border = entry->find("border");
    if (border == entry->end() || !border->is_array() || border->size() != 4 ||
        !std::all_of(border->begin(), border->end(), [](const auto& v) { return v.is_number(); })) {
        Log::Error("Sprites: sprites.json: \"" + name + "\": \"border\" must be four numbers");
        return {0, 0, 0, 0};
    }
    return {(*border)[0].get<float>(), (*border)[1].get<float>(), (*border)[2].get<float>(),
            (*border)[3].get<float>()};
}

}  // namespace

std::shared_ptr<const Sprite> Sprites::Get(std::string_view name) {
    static std::map<std::string, std::shared_ptr<const Sprite>, std::less<>> loaded;
    if (auto it = loaded.find(name); it != loaded.end()) return it->second;
    const std::string key(name);
    const std::string path = (Resources::AssetsRoot() / "sprites" / (key + ".png")).string();
    int width = 0, height = 0, channels = 0;
    if (!stbi_info(path.c_str(), &width, &height, &channels)) {
        Log::Error("Sprites: no sprite '" + key + "': cannot read " + path);
        return nullptr;
    }
    auto sprite = std::make_shared<const Sprite>(
        Sprite{key, path, {static_cast<float>(width), static_cast<float>(height)}, BorderOf(key)});
    return loaded[key] = sprite;
}
