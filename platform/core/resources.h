// The resource store: assets by path ("Levels/Level_7"), read from the assets folder by a
// loader registered for the asset's type, or registered in code.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

// A resource that is missing or cannot be read; the message names the path and the file.
class ResourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of a file in the assets folder.
struct TextAsset {
    std::string path;  // resource path
    std::string text;
};

class Resources {
public:
    // Reads an asset file into a T; throws ResourceError naming the file and the fault.
    template <typename T>
    using Loader =
        std::function<std::shared_ptr<T>(const std::filesystem::path& file, const std::string& path)>;

    static void SetAssetsRoot(std::filesystem::path root) { s_root = std::move(root); }
    static const std::filesystem::path& AssetsRoot();

    // File extensions tried in order for a path without one.
    template <typename T>
    static void SetLoader(std::vector<std::string> extensions, Loader<T> loader) {
        s_loaders[typeid(T)] = {std::move(extensions),
                                [loader](const std::filesystem::path& f, const std::string& p) {
                                    return std::static_pointer_cast<void>(loader(f, p));
                                }};
    }

    template <typename T>
    static void Register(const std::string& path, std::shared_ptr<T> asset) {
        s_registered[{typeid(T), Normalize(path)}] = std::move(asset);
    }

    // Throws ResourceError when no asset of that type is at the path.
    template <typename T>
    static std::shared_ptr<T> Load(const std::string& path) {
        return std::static_pointer_cast<T>(LoadErased(typeid(T), path));
    }
    // Every asset of the type in the folder (registered ones too), ordered by path.
    template <typename T>
    static std::vector<std::shared_ptr<T>> LoadAll(const std::string& folder) {
        std::vector<std::shared_ptr<T>> out;
        for (auto& p : LoadAllErased(typeid(T), folder)) out.push_back(std::static_pointer_cast<T>(p));
        return out;
    }

    // The bytes of an asset's file for a loader; throws ResourceError naming the file when it is
    // missing, unreadable or not a regular file.
    static std::string ReadAssetFile(const std::filesystem::path& file);

    // Forgets cached loads and registrations (loaders stay).
    static void Clear();

private:
    struct ErasedLoader {
        std::vector<std::string> extensions;
        std::function<std::shared_ptr<void>(const std::filesystem::path&, const std::string&)> load;
    };
    using Key = std::pair<std::type_index, std::string>;

    static inline std::filesystem::path s_root;
    static inline std::map<std::type_index, ErasedLoader> s_loaders;
    static inline std::map<Key, std::shared_ptr<void>> s_registered;
    static inline std::map<Key, std::shared_ptr<void>> s_cache;

    static std::string Normalize(const std::string& path);
    static std::shared_ptr<void> LoadErased(std::type_index type, const std::string& path);
    static std::vector<std::shared_ptr<void>> LoadAllErased(std::type_index type, const std::string& folder);
};
