// The scenes the player can open by name (--scene=NAME): the game and its playgrounds.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct SceneEntry {
    std::string name;
    std::string description;      // one line, for --help
    std::function<void()> build;  // builds the scene in the current engine
};

// Every scene in the order --help lists them; the first is the default.
const std::vector<SceneEntry>& SceneCatalog();

// The entry with this name, or null.
const SceneEntry* FindScene(const std::string& name);
