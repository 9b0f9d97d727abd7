/*
 * Checks the disk before asking for a sprite, so a missing PNG becomes null and Apply can fall
 * back to a flat colour.
 */
#include "game/screens/ui_sprites.h"

#include <filesystem>

#include "platform/core/resources.h"
#include "platform/ui/sprites.h"

std::shared_ptr<const Sprite> UiSprites::Find(const std::string& name) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(Resources::AssetsRoot() / "sprites" / (name + ".png"), error))
        return nullptr;
    return Sprites::Get(name);
}

void UiSprites::Apply(Image& image, const std::string& name, Color color, bool tinted) {
    std::shared_ptr<const Sprite> sprite = Find(name);
    // An untinted sprite is drawn under white to keep its own colours, but still takes the alpha
    // of color.
    image.SetColor(sprite && !tinted ? Color::White().WithAlpha(color.a) : color);
    if (sprite && sprite->HasBorder() && image.Type() == ImageType::Simple) image.SetType(ImageType::Sliced);
    image.SetSprite(std::move(sprite));
}
