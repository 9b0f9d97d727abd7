// A level as the resource store holds it: read from "Levels/Level_<name>.json" and checked once,
// with the template that builds it (the level behaviour and its sky at the root, the field,
// characters, props and the weapons below).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/flow/level_file.h"
#include "platform/core/engine.h"

struct LevelAsset {
    std::string name;  // the resource path
    LevelDefinition definition;
    Template levelTemplate{"Level", {}};
};

namespace LevelAssets {
// Teaches the resource store to read level files; later calls do nothing.
void Install();
// The asset of a level definition, its template named after the path's last part.
std::shared_ptr<LevelAsset> FromDefinition(const std::string& path, LevelDefinition definition);
// The level at the path ("Levels/Level_7"); throws ResourceError for a missing file and
// LevelFileError for a bad one.
std::shared_ptr<const LevelAsset> Load(const std::string& path);
// The level names of a list asset ({"levels": ["Meadow", ...]}) in play order; throws
// LevelFileError for a list that is not one.
std::vector<std::string> LoadList(const std::string& path);
}  // namespace LevelAssets
