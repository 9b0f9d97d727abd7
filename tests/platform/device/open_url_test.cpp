// The system's URL opener is the default: without a launcher setting an accepted address goes
// to xdg-open (here a stand-in found first on PATH), a refused one goes nowhere.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/core/settings.h"
#include "platform/device/app.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string WaitForFile(const fs::path& path) {
    for (int i = 0; i < 500 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(OpenUrl, WithoutALauncherSettingTheSystemsUrlOpenerGetsTheAddress) {
    TempFolder folder;
    const fs::path opened = folder / "opened.txt";
    const fs::path opener = folder / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << opened.string()
                          << ".tmp' && mv '" << opened.string() << ".tmp' '" << opened.string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    setenv("PATH", (folder.Path() + ":" + getenv("PATH")).c_str(), 1);
    unsetenv("GAME_APP_OPENURLCOMMAND");
    Settings::Reset();

    EXPECT_FALSE(Application::OpenURL("http://apps.store.test/app/id1"));
    const std::string url = "https://apps.store.test/app/id1?x=$(id)";
    ASSERT_TRUE(Application::OpenURL(url));
    EXPECT_EQ(WaitForFile(opened), "1|" + url);
}
