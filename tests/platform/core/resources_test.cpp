// The resource store: registered assets, files through loaders, clear errors.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "platform/core/program_paths.h"
#include "platform/core/resources.h"
#include "platform/core/settings.h"

namespace fs = std::filesystem;

namespace {
struct Weapon {
    std::string text;
};

// Gives each test a small asset tree on disk and a loader that turns .json files into Weapon
// objects.
class ResourcesTest : public ::testing::Test {
protected:
    // The process id keeps test processes running side by side out of each other's folders.
    fs::path root = fs::temp_directory_path() / ("res-" + std::to_string(::getpid()));
    void SetUp() override {
        fs::create_directories(root / "WeaponData");
        std::ofstream(root / "WeaponData" / "Bazooka.json") << "bazooka";
        std::ofstream(root / "WeaponData" / "Axe.json") << "axe";
        // No loader is set for .md here, so LoadAll must pass this file over.
        std::ofstream(root / "WeaponData" / "notes.md") << "ignored";
        Resources::SetAssetsRoot(root);
        // The stream operator reads a single word up to white space, which is enough for the
        // one-word files above.
        Resources::SetLoader<Weapon>({".json"}, [](const fs::path& file, const std::string&) {
            std::ifstream in(file);
            std::string s;
            in >> s;
            return std::make_shared<Weapon>(Weapon{s});
        });
    }
    void TearDown() override { fs::remove_all(root); }
};
}  // namespace

TEST_F(ResourcesTest, LoadsFilesAndRegisteredAssetsByPath) {
    EXPECT_EQ(Resources::Load<Weapon>("WeaponData/Bazooka")->text, "bazooka");
    // Compares the returned pointers, not the texts: outer slashes are ignored and a repeated load
    // yields the same object.
    EXPECT_EQ(Resources::Load<Weapon>("WeaponData/Bazooka"), Resources::Load<Weapon>("/WeaponData/Bazooka/"));
    Resources::Register("WeaponData/Katana", std::make_shared<Weapon>(Weapon{"katana"}));
    std::vector<std::string> all;
    for (auto& w : Resources::LoadAll<Weapon>("WeaponData")) all.push_back(w->text);
    // Files and registered assets come back in one list ordered by path, although Bazooka was
    // written before Axe.
    EXPECT_EQ(all, (std::vector<std::string>{"axe", "bazooka", "katana"}));
    EXPECT_EQ(Resources::Load<TextAsset>("WeaponData/Axe")->text, "axe");
}

TEST_F(ResourcesTest, MissingOrEscapingPathsAreClearErrors) {
    // Written out instead of EXPECT_THROW because the message has to be checked for the requested
    // path.
    try {
        Resources::Load<Weapon>("Levels/Level_7");
        FAIL() << "expected an error";
    } catch (const ResourceError& e) {
        EXPECT_NE(std::string(e.what()).find("Levels/Level_7"), std::string::npos);
    }
    EXPECT_THROW(Resources::Load<Weapon>("../etc/passwd"), ResourceError);
    EXPECT_THROW(Resources::Load<int>("WeaponData/Axe"), ResourceError);  // no loader for the type
    // A folder that does not exist gives an empty list, unlike a single missing asset, which
    // throws.
    EXPECT_TRUE(Resources::LoadAll<Weapon>("Nowhere").empty());
}

// Tests find the source tree's assets through GAME_ASSETS_DIR; a program, beside its executable.
TEST(AssetsRoot, IsSetInCodeElseTheSettingElseBesideTheExecutable) {
    // Clears the root an earlier test may have set. The environment variable must go too, since it
    // feeds the assets.dir setting and would hide the default.
    Resources::SetAssetsRoot({});
    ::unsetenv("GAME_ASSETS_DIR");
    EXPECT_EQ(Resources::AssetsRoot(),
              ExecutableFolder().parent_path() / "share" / "ragdoll-blast" / "assets");
    Settings::Set("assets.dir", "/srv/game/assets");
    EXPECT_EQ(Resources::AssetsRoot(), fs::path("/srv/game/assets"));
    // The setting from the step before is still in place, so this shows that the root set in code
    // outranks it.
    Resources::SetAssetsRoot("/elsewhere");
    EXPECT_EQ(Resources::AssetsRoot(), fs::path("/elsewhere"));
}
