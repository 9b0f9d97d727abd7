// Twenty levels from a fresh start, as a player meets them: the bot clears every shipped level
// within a minute of game time, and what the levels pay buys every weapon for sale.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "support/temp_folder.h"

namespace {

const std::string kGame = GAME_BINARY;

struct Level {
    std::string name;
    int out = 0, of = 0;
    double seconds = 0;
};

}  // namespace

TEST(GameEconomy, TwentyLevelsFromAFreshStartAreEachClearedAndTheShopSellsEveryWeapon) {
    TempFolder data;
    const ProgramRun run =
        RunProgram(kGame, {"--headless", "--autoplay=20", "--seed=1", "--data=" + data.Path(),
                           "--net.forceOffline=true", "--log-level=warning"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    static const std::regex level(
        R"(^level \d+ \((\w+)\): (\d+) of (\d+) characters out, .* \(balance \d+\), ([0-9.]+) s of game time$)");
    static const std::regex bought(R"(^bought (\w+) for \d+ coins \(balance \d+\)$)");
    std::vector<Level> levels;
    std::set<std::string> names, weapons;
    std::istringstream lines(run.out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (std::regex_match(text, m, level)) {
            levels.push_back({m[1], std::stoi(m[2]), std::stoi(m[3]), std::stod(m[4])});
            names.insert(m[1]);
        } else if (std::regex_match(text, m, bought)) {
            weapons.insert(m[1]);
        }
    }
    ASSERT_EQ(levels.size(), 20u) << run.out;
    EXPECT_EQ(names.size(), 20u) << "each shipped level once";
    for (const Level& l : levels) {
        EXPECT_EQ(l.out, l.of) << l.name;
        EXPECT_LE(l.seconds, 60.0) << l.name << " took a minute of game time";
    }
    // The bazooka is the free default, owned from the start.
    EXPECT_EQ(weapons, (std::set<std::string>{"Katana", "Grenade", "Molotov", "Dynamite", "BaseballBat"}))
        << run.out;
}
