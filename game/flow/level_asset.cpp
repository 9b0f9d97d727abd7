/*
 * Turns a level's JSON into a LevelAsset, and a list file into level names. Load first runs
 * Install, which registers Read for ".json" with the resource store; Read parses the text with
 * ReadLevelFile and hands the result to FromDefinition. That adds the sky material and the
 * template, whose function builds the level under the root it is given.
 */
#include "game/flow/level_asset.h"

#include <utility>

#include "game/flow/level_behaviour.h"
#include "game/weapons/weapon_rig.h"
#include "platform/animation/camera_rig.h"
#include "platform/core/json.h"
#include "platform/core/resources.h"
#include "platform/render/camera.h"
#include "platform/render/render_frame.h"

namespace {

MaterialPtr Sky(const std::string& name, const LevelDefinition& level) {
    auto sky = std::make_shared<Material>();
    sky->name = name + " sky";
    sky->color = level.skyTop;
    sky->SetColor(kSkyTopColor, level.skyTop);
    sky->SetColor(kSkyBottomColor, level.skyBottom);
    return sky;
}

std::shared_ptr<LevelAsset> Read(const std::filesystem::path& file, const std::string& path) {
    return LevelAssets::FromDefinition(path, ReadLevelFile(Resources::ReadAssetFile(file), path + ".json"));
}

}  // namespace

std::shared_ptr<LevelAsset> LevelAssets::FromDefinition(const std::string& path, LevelDefinition definition) {
    auto asset = std::make_shared<LevelAsset>();
    asset->name = path;
    asset->definition = std::move(definition);
    // "Levels/Level_7" gives "Level_7". Without a slash find_last_of returns npos, which plus 1
    // wraps to 0, so the whole path becomes the name.
    const std::string rootName = path.substr(path.find_last_of('/') + 1);
    const MaterialPtr sky = Sky(rootName, asset->definition);
    const LevelLayout layout = asset->definition.layout;
    // The sky and layout are captured by value, so the function does not need the asset to be
    // alive. The cameras are looked up when the function runs, not when the asset is loaded.
    asset->levelTemplate = Template(rootName, [sky, layout](GameObject& root) {
        root.AddComponent<LevelBehaviour>({.skybox = sky});
        BuildLevel(layout, &root);
        // The weapons come with the level: their controller finds this field before its first
        // frame. They start at the main camera's pose and shake the scene's virtual camera.
        BuildWeaponRig({.parent = &root.transform(),
                        .camera = Camera::Main(),
                        .vCam = FindObjectOfType<VirtualCamera>(),
                        .groundLayer = LayerMask::Of({kGroundLayer})});
    });
    return asset;
}

void LevelAssets::Install() {
    // The initialiser of a function's static runs once, even with several threads, so the loader
    // is registered a single time.
    static const bool installed = [] {
        Resources::SetLoader<LevelAsset>({".json"}, &Read);
        return true;
    }();
    (void)installed;
}

std::shared_ptr<const LevelAsset> LevelAssets::Load(const std::string& path) {
    Install();
    return Resources::Load<LevelAsset>(path);
}

std::vector<std::string> LevelAssets::LoadList(const std::string& path) {
    const std::shared_ptr<TextAsset> list = Resources::Load<TextAsset>(path);
    const std::string file = path + ".json";
    const std::optional<JsonValue> json = ReadJson(list->text);
    if (!json || !json->IsDict()) throw LevelFileError(file + ": expected a JSON object {\"levels\": [...]}");
    const JsonList* levels = (*json)["levels"].TryList();
    if (!levels) throw LevelFileError(file + ": field \"levels\": expected a list of level names");
    std::vector<std::string> names;
    // An entry that is not a non-empty string fails with its index, "levels[2]" for the third. An
    // empty list passes, and repeated names are kept.
    for (size_t i = 0; i < levels->size(); ++i) {
        const std::string* name = (*levels)[i].TryString();
        if (!name || name->empty())
            throw LevelFileError(file + ": field \"levels[" + std::to_string(i) +
                                 "]\": expected a level name");
        names.push_back(*name);
    }
    return names;
}
