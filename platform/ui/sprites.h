// The project's UI sprites by name: assets/sprites/NAME.png, with the 9-slice borders listed in
// assets/sprites/sprites.json ({"panel": {"border": [left, bottom, right, top]}}).
#pragma once

#include <memory>
#include <string_view>

#include "platform/ui/ui.h"

namespace Sprites {
// The same sprite for the same name; null, with an error naming the file, when the picture
// is missing or unreadable.
std::shared_ptr<const Sprite> Get(std::string_view name);
}  // namespace Sprites
