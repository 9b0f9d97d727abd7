// A level template and the level list on any text, each through the reader the game loads it
// with: a level file is taken with a playable field, finite numbers, every character inside its
// field, its scenery outside it and every size within its limit, or refused with a LevelFileError naming the
// file; the list gives non-empty names or a LevelFileError naming the list's file.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "game/field/field_validation.h"
#include "game/flow/level_asset.h"
#include "game/flow/level_file.h"
#include "platform/core/resources.h"

namespace {

constexpr const char* kLevelFile = "Levels/Level_Fuzz.json";
constexpr const char* kListPath = "Levels/LevelList";

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool InUnitRange(const Color& c) {
    for (const float part : {c.r, c.g, c.b, c.a})
        if (!(part >= 0 && part <= 1)) return false;
    return true;
}

void CheckLook(const CharacterLook& look) {
    FUZZ_CHECK(look.size >= 0.5f && look.size <= 2.0f);
    for (const Color& c : {look.skin, look.shirt, look.trousers, look.hair, look.scarf})
        FUZZ_CHECK(InUnitRange(c));
}

bool FieldPasses(const LevelLayout& layout) {
    try {
        ValidateLevelField("fuzz", {layout.shape, layout.radius, layout.corners});
    } catch (const LevelFieldError&) {
        return false;
    }
    return true;
}

// What a taken level promises: a field that passes the field check, and sane members.
void CheckTaken(const LevelDefinition& level) {
    const LevelLayout& layout = level.layout;
    FUZZ_CHECK(std::isfinite(layout.radius) && layout.radius > 0 && layout.radius <= FieldLimits::MaxRadius);
    FUZZ_CHECK(layout.corners.size() <= FieldLimits::MaxCorners);
    FUZZ_CHECK(FieldPasses(layout));
    FUZZ_CHECK(layout.characters.size() <= LevelLimits::MaxCharacters);
    FUZZ_CHECK(layout.props.size() <= LevelLimits::MaxProps);
    FUZZ_CHECK(InUnitRange(level.skyTop) && InUnitRange(level.skyBottom) && InUnitRange(layout.floorColor));
    FUZZ_CHECK(!layout.characters.empty());
    for (const CrowdMember& member : layout.characters) {
        FUZZ_CHECK(Finite(member.position) && member.position.y == 0);
        FUZZ_CHECK(FieldContains(layout, member.position));
        FUZZ_CHECK(std::isfinite(member.yaw));
        CheckLook(member.look);
    }
    for (const PropPlacement& prop : layout.props) {
        FUZZ_CHECK(prop.kind == PropKind::Crate || prop.kind == PropKind::Barrel ||
                   prop.kind == PropKind::Ball);
        FUZZ_CHECK(Finite(prop.position) && Finite(prop.size));
        for (const float side : {prop.size.x, prop.size.y, prop.size.z})
            FUZZ_CHECK(side >= LevelLimits::MinPropSide && side <= LevelLimits::MaxPropSide);
        FUZZ_CHECK(glm::length(Vector3{prop.position.x, 0, prop.position.z}) <= LevelLimits::MaxPropDistance);
        FUZZ_CHECK(std::isfinite(prop.yaw) && prop.mass >= LevelLimits::MinPropMass &&
                   prop.mass <= LevelLimits::MaxPropMass);
        FUZZ_CHECK(InUnitRange(prop.color));
    }
    const Island& island = layout.island;
    FUZZ_CHECK(!island.pieces.empty() && island.pieces.size() <= LevelLimits::MaxIslandPieces);
    for (const IslandPiece& piece : island.pieces) {
        FUZZ_CHECK(Finite(piece.centre) && glm::length(piece.centre) <= LevelLimits::MaxIslandReach);
        FUZZ_CHECK(piece.radius > 0 && piece.radius <= LevelLimits::MaxIslandReach);
    }
    FUZZ_CHECK(InUnitRange(island.color) && InUnitRange(island.shore) &&
               (!island.sea || InUnitRange(*island.sea)));
    FUZZ_CHECK(layout.scenery.size() <= LevelLimits::MaxScenery);
    for (const SceneryPlacement& piece : layout.scenery) {
        FUZZ_CHECK(Finite(piece.position) && glm::length(piece.position) <= LevelLimits::MaxIslandReach);
        FUZZ_CHECK(!FieldContains(layout, piece.position));
        FUZZ_CHECK(piece.size >= LevelLimits::MinScenerySize && piece.size <= LevelLimits::MaxScenerySize);
        FUZZ_CHECK(std::isfinite(piece.yaw) && InUnitRange(piece.color));
    }
}

void CheckLevel(std::string_view text) {
    LevelDefinition level;
    try {
        level = ReadLevelFile(text, kLevelFile);
    } catch (const LevelFileError& e) {
        FUZZ_CHECK(std::string_view(e.what()).find(kLevelFile) != std::string_view::npos);
        return;
    }
    CheckTaken(level);
    // The asset the game keeps: its template named after the path's last part.
    const std::shared_ptr<LevelAsset> asset = LevelAssets::FromDefinition("Levels/Level_Fuzz", level);
    FUZZ_CHECK(asset->levelTemplate.Name() == "Level_Fuzz");
}

// The list reads through the resource store, from a file.
void CheckList(std::string_view text) {
    {
        std::ofstream out(fuzz::ScratchFolder() + "/" + kListPath + ".json",
                          std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    Resources::Clear();
    std::vector<std::string> names;
    try {
        names = LevelAssets::LoadList(kListPath);
    } catch (const LevelFileError& e) {
        FUZZ_CHECK(std::string_view(e.what()).find(std::string(kListPath) + ".json") !=
                   std::string_view::npos);
        return;
    }
    for (const std::string& name : names) FUZZ_CHECK(!name.empty());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    std::filesystem::create_directories(fuzz::ScratchFolder() + "/Levels");
    Resources::SetAssetsRoot(fuzz::ScratchFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::AsText(data, size);
    CheckLevel(text);
    CheckList(text);
    return 0;
}
