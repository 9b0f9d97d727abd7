// The game's configuration holder. It has no members: every tuning value lives on the scene's
// components and in the assets.
#pragma once

class GameConfig {
public:
    GameConfig() = delete;
};
