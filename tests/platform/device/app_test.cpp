// Application facts (URL opening, language, simulated platform, identity, hooks) and the
// screen's resolution changes.
#include "platform/device/app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/device/screen.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Restores the locale and GAME_* variables a test changes, and records warnings.
class AppTest : public testing::Test {
protected:
    // The value each variable had before a change, in order of the changes; nullopt means it was
    // not set. Changing one name twice adds two entries.
    std::vector<std::pair<std::string, std::optional<std::string>>> _savedEnv;
    std::vector<std::string> _warnings;
    EventSubscription _logSubscription = 0;

    void SetUp() override {
        Settings::Reset();
        Application::Reset();
        Screen::Reset();
        Log::SetStderr(false);
        // Subscribed after the resets, so _warnings holds only what is logged from here on. The
        // listener captures this and therefore must not outlive the fixture.
        _logSubscription = Log::MessageLogged.Subscribe([this](LogType type, const std::string& message) {
            if (type == LogType::Warning) _warnings.push_back(message);
        });
    }

    void TearDown() override {
        Log::MessageLogged.Unsubscribe(_logSubscription);
        Log::SetStderr(true);
        // Goes backwards so that the oldest entry is applied last. When a test sets LANG once per
        // table row, that entry holds the value from before the test, while the later ones hold
        // values of earlier rows.
        for (auto it = _savedEnv.rbegin(); it != _savedEnv.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
        // The environment is put back before this, since a setting can also come from a GAME_*
        // variable.
        Settings::Reset();
        Application::Reset();
        Screen::Reset();
    }

    // An empty value unsets the variable.
    void SetEnv(const std::string& name, const std::string& value) {
        // getenv returns a pointer into the environment, which setenv or unsetenv may invalidate,
        // so the old value is copied into a string before the change.
        const char* old = std::getenv(name.c_str());
        _savedEnv.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value.empty())
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str(), 1);
    }
};

// The scheme is matched without regard to case, a host must follow it, and a space or line break
// anywhere refuses the address. A refused address returns false, logs one warning and is not
// recorded.
TEST_F(AppTest, OpenUrlAcceptsOnlyHttpsAddresses) {
    struct Case {
        std::string url;
        bool accepted;
    };
    const Case cases[] = {
        {"https://example.com/page?x=1&y=2", true},
        {"HTTPS://example.com", true},
        {"http://example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=com.kestro.ragdollblast", false},
        {"https://", false},
        {"https:///path", false},
        {"https://exa mple.com", false},
        {"https://example.com\n--flag", false},
        {" https://example.com", false},
        {"", false},
    };
    std::vector<std::string> expectedOpened;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Counted afresh per row, so that each refusal has to bring exactly one warning and an
        // accepted address none.
        size_t warningsBefore = _warnings.size();
        EXPECT_EQ(Application::OpenURL(c.url), c.accepted);
        EXPECT_EQ(_warnings.size(), warningsBefore + (c.accepted ? 0 : 1));
        // The address is expected back as it was given: the upper-case scheme is not rewritten.
        if (c.accepted) expectedOpened.push_back(c.url);
    }
    EXPECT_EQ(Application::OpenedUrls(), expectedOpened);
}

TEST_F(AppTest, OpenUrlHandsTheAddressToTheProgramAsOneArgumentWithoutAShell) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    fs::path dir = fs::temp_directory_path() / ("app_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path script = dir / "opener.sh";
    fs::path out = dir / "opened.txt";
    // The script writes the number of its arguments and the first one to a .tmp file and then
    // renames it. The wait below looks only for the final name, so it cannot read a half-written
    // file.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << out.string() << ".tmp' && mv '"
                          << out.string() << ".tmp' '" << out.string() << "'\n";
    // The file is started as a program, so it needs the execute permission.
    fs::permissions(script, fs::perms::owner_all);
    Settings::Set("app.openUrlCommand", script.string());

    // A shell would expand, split or run parts of this.
    const std::string url = "https://example.com/a?b=$(id)&c=`id`;d='x'|e=\"$HOME\"";
    ASSERT_TRUE(Application::OpenURL(url));
    // OpenURL may return before the program has written anything, so this waits up to 500 * 10 ms
    // = 5 s. If the file never appears, the read below gives an empty string and the comparison
    // fails.
    for (int i = 0; i < 500 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream seen;
    seen << in.rdbuf();
    // The leading 1 is the argument count: the address was not split, and its $( ), backquotes and
    // quotes arrived unchanged.
    EXPECT_EQ(seen.str(), "1|" + url);
    fs::remove_all(dir);
}

TEST_F(AppTest, OpenUrlWithAMissingProgramWarnsButStillRecords) {
    Settings::Set("app.openUrlCommand", "/nonexistent/opener");
    // The result tells that the address was accepted, not that a program was started. The failed
    // start shows only in the warning, which has to name the program.
    EXPECT_TRUE(Application::OpenURL("https://example.com"));
    EXPECT_EQ(Application::OpenedUrls().size(), 1u);
    ASSERT_EQ(_warnings.size(), 1u);
    EXPECT_NE(_warnings[0].find("/nonexistent/opener"), std::string::npos);
}

// LC_ALL wins over LANG. The encoding and the part after @ do not matter, but the region does for
// Chinese: CN gives the simplified form, TW and HK the traditional one. C, POSIX or no locale mean
// English, while a language code that is not recognised gives Unknown.
TEST_F(AppTest, SystemLanguageFollowsTheLocaleEnvironment) {
    struct Case {
        const char* lcAll;
        const char* lang;
        SystemLanguage expected;
    };
    const Case cases[] = {
        {"", "de_DE.UTF-8", SystemLanguage::German},
        {"", "C", SystemLanguage::English},
        {"", "C.UTF-8", SystemLanguage::English},
        {"", "POSIX", SystemLanguage::English},
        {"", "", SystemLanguage::English},
        {"fr_FR.UTF-8", "de_DE.UTF-8", SystemLanguage::French},
        {"", "zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
        {"", "zh_TW.Big5", SystemLanguage::ChineseTraditional},
        {"", "zh_HK", SystemLanguage::ChineseTraditional},
        {"", "pt_BR.UTF-8", SystemLanguage::Portuguese},
        {"", "nb_NO.UTF-8", SystemLanguage::Norwegian},
        {"", "sr_RS@latin", SystemLanguage::SerboCroatian},
        {"", "ja", SystemLanguage::Japanese},
        {"", "tr_TR", SystemLanguage::Turkish},
        {"", "xx_YY.UTF-8", SystemLanguage::Unknown},
    };
    // In POSIX this variable ranks between LC_ALL and LANG, so a value from the machine running
    // the test could hide the LANG of a row.
    SetEnv("LC_MESSAGES", "");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "LC_ALL=" << c.lcAll << " LANG=" << c.lang);
        SetEnv("LC_ALL", c.lcAll);
        SetEnv("LANG", c.lang);
        EXPECT_EQ(Application::SystemLanguage(), c.expected);
    }
}

TEST_F(AppTest, LanguageSettingNamesTheLanguageInEnglish) {
    // A German locale makes sure that the Japanese result comes from the setting, which is matched
    // without regard to case.
    SetEnv("LC_ALL", "de_DE.UTF-8");
    Settings::Set("app.language", "japanese");
    EXPECT_EQ(Application::SystemLanguage(), SystemLanguage::Japanese);
    // Unknown is itself a valid name and is returned as such; a name outside the list throws
    // instead.
    Settings::Set("app.language", "Unknown");
    EXPECT_EQ(Application::SystemLanguage(), SystemLanguage::Unknown);
    Settings::Set("app.language", "Klingon");
    // Caught by hand because the text is checked too: it must give both the key and the rejected
    // value, so that a user can find the wrong entry.
    try {
        Application::SystemLanguage();
        ADD_FAILURE() << "an unknown language name was accepted";
    } catch (const SettingsError& e) {
        EXPECT_NE(std::string(e.what()).find(R"(key "app.language")"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Klingon"), std::string::npos) << e.what();
    }
}

TEST_F(AppTest, EveryLanguageNameReadsBackToItsLanguage) {
    EXPECT_EQ(SystemLanguageName(SystemLanguage::English), "English");
    EXPECT_EQ(SystemLanguageName(SystemLanguage::ChineseSimplified), "ChineseSimplified");
    // Relies on the values running from 0 without gaps and on Unknown being the last. A language
    // added after Unknown would not be checked here.
    for (int i = 0; i <= static_cast<int>(SystemLanguage::Unknown); ++i) {
        auto language = static_cast<SystemLanguage>(i);
        EXPECT_EQ(SystemLanguageFromName(SystemLanguageName(language)), language)
            << SystemLanguageName(language);
    }
}

TEST_F(AppTest, PlatformIsSimulatedThroughTheSetting) {
    struct Case {
        // nullopt leaves the setting unset, which gives the Linux default.
        std::optional<std::string> setting;
        RuntimePlatform platform;
        bool mobile;
    };
    const Case cases[] = {
        {std::nullopt, RuntimePlatform::LinuxPlayer, false}, {"android", RuntimePlatform::Android, true},
        {"ios", RuntimePlatform::IPhonePlayer, true},        {"IOS", RuntimePlatform::IPhonePlayer, true},
        {"windows", RuntimePlatform::WindowsPlayer, false},  {"osx", RuntimePlatform::OSXPlayer, false},
        {"linux", RuntimePlatform::LinuxPlayer, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.value_or("(unset)"));
        Settings::Reset();
        if (c.setting) Settings::Set("app.platform", *c.setting);
        EXPECT_EQ(Application::Platform(), c.platform);
        EXPECT_EQ(Application::IsMobilePlatform(), c.mobile);
    }
    // Removes the value set by the last row, because a value set in code would come before the
    // variable tried next.
    Settings::Reset();
    // The variable's name is the key in upper case with GAME_ in front and the dot turned into an
    // underscore.
    SetEnv("GAME_APP_PLATFORM", "android");
    EXPECT_EQ(Application::Platform(), RuntimePlatform::Android);
    // The variable still says android, so the exception also shows that the value set in code is
    // the one being read.
    Settings::Set("app.platform", "amiga");
    EXPECT_THROW(Application::Platform(), SettingsError);
}

TEST_F(AppTest, DeviceIdentifierIsStableHexUnlessTheSettingGivesOne) {
    TempFolder data;  // the id is kept there
    // Must be set before the first request for the identifier, which is stored in this folder.
    Settings::Set("data.dir", data.Path());
    std::string id = Application::DeviceUniqueIdentifier();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    EXPECT_EQ(Application::DeviceUniqueIdentifier(), id);
    // The setting takes effect even though an identifier has already been made and returned.
    Settings::Set("app.deviceId", "device-under-test");
    EXPECT_EQ(Application::DeviceUniqueIdentifier(), "device-under-test");
    EXPECT_FALSE(Application::OperatingSystem().empty());
    EXPECT_FALSE(Application::DeviceModel().empty());
}

TEST_F(AppTest, ReachabilityOverrideBeatsProviderWhichBeatsTheDefault) {
    EXPECT_EQ(Application::InternetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    Application::SetReachabilityProvider([] { return NetworkReachability::ReachableViaCarrierDataNetwork; });
    EXPECT_EQ(Application::InternetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    EXPECT_EQ(Application::InternetReachability(), NetworkReachability::NotReachable);
    // Clearing removes only the override. The provider set earlier is still there and answers
    // again.
    Application::ClearInternetReachability();
    EXPECT_EQ(Application::InternetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
}

TEST_F(AppTest, QuitSetsTheFlagAndCallsTheEngineHandlerUntilReset) {
    int handled = 0;
    Application::SetQuitHandler([&handled] { ++handled; });
    EXPECT_FALSE(Application::IsQuitRequested());
    Application::Quit();
    EXPECT_TRUE(Application::IsQuitRequested());
    EXPECT_EQ(handled, 1);
    // Reset drops the handler, so the second Quit leaves the count at 1 but still sets the flag.
    Application::Reset();
    Application::Quit();
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(Application::IsQuitRequested());
}

TEST_F(AppTest, ScreenStartsFromSettingsAndRaisesOnlyOnRealResizes) {
    Settings::Set("screen.width", 1280);
    Settings::Set("screen.height", 720);
    EXPECT_EQ(Screen::Width(), 1280);
    EXPECT_EQ(Screen::Height(), 720);

    std::vector<std::pair<int, int>> raised;
    // Of the four calls below, one raises the event: the first keeps the size, the second changes
    // it to 800x600, the third is refused, and the fourth asks for the size already in place.
    Screen::ResolutionChanged.Subscribe([&raised](int w, int h) { raised.emplace_back(w, h); });
    Screen::SetResolution(1280, 720, true);  // same size, only full screen changes
    Screen::SetResolution(800, 600, false);
    // A width of 0 logs the single warning and leaves the size alone. If it were applied, the next
    // call would count as a resize and raise the event again.
    Screen::SetResolution(0, 600, false);  // refused
    Screen::SetResolution(800, 600, false);
    EXPECT_EQ(raised, (std::vector<std::pair<int, int>>{{800, 600}}));
    EXPECT_EQ(Screen::Width(), 800);
    EXPECT_EQ(Screen::Height(), 600);
    EXPECT_FALSE(Screen::FullScreen());
    EXPECT_EQ(_warnings.size(), 1u);

    Screen::Reset();
    // Both resets are needed to see the built-in size, because a reset Screen takes its size from
    // the settings, which would still say 1280 by 720.
    Settings::Reset();
    EXPECT_EQ(Screen::Width(), 540);
    EXPECT_EQ(Screen::Height(), 960);
    EXPECT_FALSE(Screen::ResolutionChanged.HasListeners());
}

}  // namespace
