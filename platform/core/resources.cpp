/*
 * Finds assets by type and path and keeps each loaded one for later calls. A single load
 * normalizes the path, looks among the registered assets, then among earlier loads, and only then
 * tries the type's loader on files under the assets root. Loading a folder gathers registered
 * assets first and sends the files it finds through that same single load, so both ways share one
 * cache. The loaders, registrations and cache are static maps, and a type's loader must be set
 * before its first load from a file.
 */
#include "platform/core/resources.h"

#include <algorithm>

#include "platform/core/program_paths.h"
#include "platform/core/regular_file.h"
#include "platform/core/settings.h"

namespace fs = std::filesystem;

namespace {
// Built in: any file as text.
struct TextLoaderInstaller {
    // Runs from a static local on the first load rather than at program start, so it does not
    // depend on the order in which static objects are built.
    TextLoaderInstaller() {
        // The empty extension comes last: "notes.md" is tried as notes.md.json, then notes.md.txt,
        // then as it stands.
        Resources::SetLoader<TextAsset>(
            {".json", ".txt", ""}, [](const fs::path& file, const std::string& path) {
                return std::make_shared<TextAsset>(TextAsset{path, Resources::ReadAssetFile(file)});
            });
    }
};

// Something other than a file where an asset's file would be is an error, not "not found".
void RequireRegular(const fs::path& file, const std::string& path) {
    const FileKind kind = KindOfFile(file);
    // A folder walk can meet this with a link whose target is gone, since the walk lists the link
    // itself.
    if (kind == FileKind::Missing)
        throw ResourceError("resource '" + path + "': " + file.string() + " is not there");
    if (kind != FileKind::Regular)
        throw ResourceError("resource '" + path + "': cannot read " + file.string() + ": " +
                            NotARegularFile(kind));
}
}  // namespace

// Set in code, else the setting "assets.dir" (GAME_ASSETS_DIR in the environment: tests point it
// at the source tree), else the assets shipped beside the executable.
const fs::path& Resources::AssetsRoot() {
    if (!s_root.empty()) return s_root;
    // Static because a reference is returned. It is worked out again on each call, so a changed
    // setting is followed.
    static fs::path found;
    const std::string setting = Settings::GetString("assets.dir");
    found = setting.empty() ? ProgramDataFolder() / "assets" : fs::path(setting);
    return found;
}

// Makes "/Levels/Level_7/" and "Levels/Level_7" one key. Only the ends are trimmed, and letter
// case is kept.
std::string Resources::Normalize(const std::string& path) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    while (!p.empty() && p.front() == '/') p.erase(p.begin());
    while (!p.empty() && p.back() == '/') p.pop_back();
    return p;
}

std::shared_ptr<void> Resources::LoadErased(std::type_index type, const std::string& rawPath) {
    const std::string path = Normalize(rawPath);
    // A test on the text alone: "a..b" is refused as well as "../a", and before registered assets
    // are looked at.
    if (path.empty() || path.find("..") != std::string::npos)
        throw ResourceError("resource path '" + rawPath + "' is not a path inside the assets folder");
    const Key key{type, path};
    // A registration wins even over a file already cached under the same key. The type is part of
    // the key, so one path can hold assets of several types.
    if (auto it = s_registered.find(key); it != s_registered.end()) return it->second;
    if (auto it = s_cache.find(key); it != s_cache.end()) return it->second;

    static TextLoaderInstaller textLoader;
    auto loader = s_loaders.find(type);
    const fs::path base = AssetsRoot() / path;
    if (loader != s_loaders.end()) {
        for (const auto& ext : loader->second.extensions) {
            fs::path file = base;
            file += ext;
            // Only a missing file gives the next extension its turn; a folder or FIFO under the
            // name ends the search with an error.
            if (KindOfFile(file) == FileKind::Missing) continue;
            RequireRegular(file, path);
            auto asset = loader->second.load(file, path);
            if (!asset) throw ResourceError("resource '" + path + "': " + file.string() + " did not load");
            // Stored only after the loader succeeded, so a failed load is tried afresh the next
            // time.
            s_cache[key] = asset;
            return asset;
        }
    }
    throw ResourceError("resource not found: '" + path + "' (looked in " + base.string() + ")");
}

std::vector<std::shared_ptr<void>> Resources::LoadAllErased(std::type_index type,
                                                            const std::string& rawFolder) {
    const std::string folder = Normalize(rawFolder);
    std::vector<std::pair<std::string, std::shared_ptr<void>>> found;
    // The slash after the prefix matters: for "Levels", "Levels/Level_7" is inside and
    // "LevelsOld/A" is not. An empty folder takes in everything.
    auto inFolder = [&](const std::string& p) {
        return folder.empty() || (p.size() > folder.size() && p.compare(0, folder.size(), folder) == 0 &&
                                  p[folder.size()] == '/');
    };
    for (auto& [key, asset] : s_registered)
        if (key.first == type && inFolder(key.second)) found.emplace_back(key.second, asset);

    static TextLoaderInstaller textLoader;
    auto loader = s_loaders.find(type);
    const fs::path dir = AssetsRoot() / folder;
    if (loader != s_loaders.end() && fs::is_directory(dir)) {
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const auto& exts = loader->second.extensions;
            const std::string ext = entry.path().extension().string();
            if (std::find(exts.begin(), exts.end(), ext) == exts.end()) continue;
            if (ext.empty() && entry.is_directory()) continue;  // looked into, not read
            // Lexically: a link must be named by where it stands, not where it points.
            fs::path rel = entry.path().lexically_relative(AssetsRoot());
            // Gives the path a single load would take: Levels/Level_7.json under the root becomes
            // "Levels/Level_7".
            rel.replace_extension();
            const std::string p = rel.generic_string();
            RequireRegular(entry.path(), p);
            // A.json and A.txt both give "A", and a registered asset may have that path too, yet
            // it is listed once. LoadErased then chooses by the order of extensions, not by which
            // file the walk met first.
            if (std::any_of(found.begin(), found.end(), [&](auto& f) { return f.first == p; })) continue;
            found.emplace_back(p, LoadErased(type, p));
        }
    }
    // The directory walk promises no order. The sort compares text, so "Level_10" comes before
    // "Level_2".
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<std::shared_ptr<void>> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

// Keeps the text, which names the file, but changes the type, so that users of the store have one
// error to catch.
std::string Resources::ReadAssetFile(const fs::path& file) {
    try {
        return ReadRegularFile(file);
    } catch (const FileReadError& e) {
        throw ResourceError(e.what());
    }
}

// Assets already handed out live on through their shared_ptr; the next load reads the file again.
void Resources::Clear() {
    s_registered.clear();
    s_cache.clear();
}
