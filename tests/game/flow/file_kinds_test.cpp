// Every reader of the program's files against what may stand in a file's place: a regular file
// reads; a missing one is an error naming it (or no fault, where the file is optional); a folder, a FIFO and
// /dev/zero are each an error naming the file and its kind. Each case runs in a child with a time limit, so a
// reader that waits on a FIFO or reads /dev/zero for ever fails instead of holding the suite.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "game/flow/level_asset.h"
#include "game/weapons/templates/weapon_templates.h"
#include "game/weapons/weapon_data_loader.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/settings.h"
#include "platform/render/font_atlas.h"
#include "platform/render/png.h"
#include "platform/services/service_events.h"
#include "platform/ui/sprites.h"
#include "support/bounded_child.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

enum class Kind { Regular, Missing, Folder, Fifo, DevZero };

struct Reader {
    const char* name;
    const char* file;  // inside a copy of the assets folder
    // Missing is no fault: a file found by listing its folder is then simply not there, the
    // borders are optional, the events file is made.
    bool mayBeMissing;
    // Reads through the program's own path; true when it got what the file holds.
    std::function<bool(const fs::path& root)> read;
};

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const Reader kReaders[] = {
    {"the settings file", "game.json", false,
     [](const fs::path& root) {
         Settings::Load((root / "game.json").string());
         return Settings::GetInt("gm.gameId", 0) != 0;
     }},
    {"a level file", "Levels/Level_Meadow.json", false,
     [](const fs::path&) { return LevelAssets::Load("Levels/Level_Meadow") != nullptr; }},
    {"the level list", "Levels/LevelList.json", false,
     [](const fs::path&) { return !LevelAssets::LoadList("Levels/LevelList").empty(); }},
    {"a weapon file", "WeaponData/Katana.json", true,
     [](const fs::path&) {
         WeaponDataLoader::Install();
         WeaponTemplates::Register();
         return WeaponDataLoader::LoadAll().size() == 6;
     }},
    {"a weapon's icon", "sprites/weapon_katana.png", false,
     [](const fs::path&) {
         WeaponDataLoader::Install();
         return Resources::Load<Sprite>("sprites/weapon_katana") != nullptr;
     }},
    {"a UI sprite", "sprites/ui_coin.png", false,
     [](const fs::path&) { return Sprites::Get("ui_coin") != nullptr; }},
    {"the sprite borders", "sprites/sprites.json", true,
     [](const fs::path&) {
         const auto panel = Sprites::Get("panel");
         return panel && panel->HasBorder();
     }},
    {"a texture's pixels", "sprites/coin.png", false,
     [](const fs::path& root) { return ReadPng((root / "sprites/coin.png").string()).has_value(); }},
    {"a font", "font.ttf", false,
     [](const fs::path& root) { return FontAtlas::Load((root / "font.ttf").string()) != nullptr; }},
    {"a sound", "sounds/coin.wav", true,
     [](const fs::path&) {
         const AudioSystem audio;
         return audio.HasSound("coin");
     }},
    {"the events file (appended to)", "data/service-events.jsonl", true,
     [](const fs::path& root) {
         Settings::Set("data.dir", (root / "data").string());
         ServiceEvents::Record("Test", "call");
         return ServiceEvents::Read().size() == 1;
     }},
};

class FileKindsTest : public EngineTest {
protected:
    // A fresh copy of the shipped assets, the settings file and a font, with the reader's file
    // replaced by the kind.
    static void Prepare(const fs::path& root, const fs::path& file, Kind kind) {
        fs::copy(Resources::AssetsRoot(), root, fs::copy_options::recursive);
        fs::copy_file(GAME_CONFIG_DIR "/game.json", root / "game.json");
        fs::copy_file(kFont, root / "font.ttf");
        fs::create_directories(root / "data");
        if (!fs::exists(file)) std::ofstream{file};
        if (kind == Kind::Regular) return;
        fs::remove(file);
        if (kind == Kind::Folder) fs::create_directory(file);
        if (kind == Kind::Fifo) {
            ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0) << file;
        }
        if (kind == Kind::DevZero) fs::create_symlink("/dev/zero", file);
    }

    // "1" or "0" for what the read got, then every error, warning and exception it said.
    static std::string Run(const Reader& reader, const fs::path& root) {
        std::string said;
        Log::MessageLogged.Subscribe([&said](LogType type, const std::string& text) {
            if (type != LogType::Log) said += text + "\n";
        });
        Resources::SetAssetsRoot(root);
        bool got = false;
        try {
            got = reader.read(root);
        } catch (const std::exception& e) {
            said += e.what();
        }
        return (got ? "1" : "0") + said;
    }
};

}  // namespace

TEST_F(FileKindsTest, EveryReaderTakesARegularFileAndRefusesAnythingElseByName) {
    struct KindCase {
        Kind kind;
        const char* name;
        const char* said;  // what the message says besides the file
    };
    const KindCase kinds[] = {
        {Kind::Regular, "a regular file", ""},
        {Kind::Missing, "nothing", ""},
        {Kind::Folder, "a folder", "it is a folder, not a regular file"},
        {Kind::Fifo, "a FIFO", "it is a FIFO, not a regular file"},
        {Kind::DevZero, "a link to /dev/zero", "it is a character device, not a regular file"},
    };
    for (const Reader& reader : kReaders) {
        for (const KindCase& kind : kinds) {
            SCOPED_TRACE(std::string(reader.name) + " as " + kind.name);
            TempFolder folder;
            const fs::path root = fs::path(folder.Path()) / "assets";
            const fs::path file = root / reader.file;
            Prepare(root, file, kind.kind);
            const std::optional<std::string> answer =
                RunBounded([&] { return Run(reader, root); }, std::chrono::seconds(30));
            if (!answer) {
                ADD_FAILURE() << "the read did not end: it waits on the file or reads it for ever";
                continue;
            }
            const bool got = answer->front() == '1';
            const std::string said = answer->substr(1);
            if (kind.kind == Kind::Regular || (kind.kind == Kind::Missing && reader.mayBeMissing)) {
                EXPECT_TRUE(got || kind.kind == Kind::Missing) << said;
                EXPECT_EQ(said, "");
                continue;
            }
            EXPECT_FALSE(got);
            // Level and weapon paths are named without their extension while they are looked for.
            EXPECT_NE(said.find(fs::path(file).replace_extension().string()), std::string::npos) << said;
            EXPECT_NE(said.find(kind.said), std::string::npos) << said;
        }
    }
}
