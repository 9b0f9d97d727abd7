#include "game/screens/ui_sprites.h"

#include <filesystem>
#include <map>

#include "platform/core/resources.h"

std::shared_ptr<const Sprite> UiSprites::Find(const std::string& name) {
    static std::map<std::string, std::shared_ptr<const Sprite>> found;
    if (auto it = found.find(name); it != found.end()) return it->second;
    const std::filesystem::path file = Resources::AssetsRoot() / "sprites" / (name + ".png");
    std::error_code error;
    std::shared_ptr<const Sprite> sprite;
    if (std::filesystem::is_regular_file(file, error))
        sprite = std::make_shared<const Sprite>(Sprite{name, file.string(), {0, 0}});
    return found[name] = sprite;
}

void UiSprites::Apply(Image& image, const std::string& name, Color plain) {
    std::shared_ptr<const Sprite> sprite = Find(name);
    image.SetColor(sprite ? Color::White().WithAlpha(plain.a) : plain);
    image.SetSprite(std::move(sprite));
}
