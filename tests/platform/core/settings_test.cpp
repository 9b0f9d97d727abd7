// Settings layering (file < environment < command line), flattening, typed parsing and the
// errors that name where a bad value came from.
#include "platform/core/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Settings is state shared by the whole process, and so is the environment. The fixture clears the
// values on both sides of each test and removes the variables set through SetEnv, which keeps the
// tests independent of their order.
class SettingsTest : public testing::Test {
protected:
    fs::path _dir;
    // Names may appear more than once, as in the layering test; removing a variable that is
    // already gone does nothing.
    std::vector<std::string> _envNames;

    void SetUp() override {
        Settings::Reset();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        _dir = fs::temp_directory_path() / ("settings_test_" + std::to_string(::getpid()));
        fs::create_directories(_dir);
    }

    void TearDown() override {
        for (const auto& name : _envNames) ::unsetenv(name.c_str());
        Settings::Reset();
        fs::remove_all(_dir);
    }

    // Replaces a file of the same name. The temporary stream is closed at the end of its
    // statement, so the text is on disk before the path is handed to Settings::Load.
    std::string WriteFile(const std::string& name, const std::string& text) {
        fs::path path = _dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    void SetEnv(const std::string& name, const std::string& value) {
        _envNames.push_back(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    // The first argument stands for the program name, as in main, and the result holds the
    // arguments that were not taken as settings.
    static std::vector<std::string> Parse(std::vector<const char*> args) {
        return Settings::ParseCommandLine(static_cast<int>(args.size()), args.data());
    }

    // Returns the message of a SettingsError, or a fixed marker when nothing was thrown, so that a
    // missing error fails the comparison with a readable text. An exception of another type passes
    // through and fails the test.
    static std::string ErrorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const SettingsError& e) {
            return e.what();
        }
        return "(no SettingsError)";
    }
};

TEST_F(SettingsTest, NestedObjectsFlattenIntoDottedKeys) {
    Settings::Load(WriteFile("game.json", R"({
        "gm": {"secretKey": "x", "timeout": 5, "nested": {"deep": true}},
        "screen.width": 800,
        "list": [1, "two"],
        "nothing": null,
        "empty": {}
    })"));
    // An object leaves no value of its own, only its leaves: "gm" is absent while "gm.timeout"
    // exists. A key that already contains dots lands in the same flat space as a nested one. The
    // list is kept as compact JSON text, and null and {} leave no key behind. The number 5 can be
    // read both as an int and as the text "5".
    EXPECT_EQ(Settings::GetString("gm.secretKey"), "x");
    EXPECT_EQ(Settings::GetInt("gm.timeout"), 5);
    EXPECT_EQ(Settings::GetString("gm.timeout"), "5");
    EXPECT_TRUE(Settings::GetBool("gm.nested.deep"));
    EXPECT_EQ(Settings::GetInt("screen.width"), 800);
    EXPECT_EQ(Settings::GetString("list"), R"([1,"two"])");
    for (const char* absent : {"gm", "gm.nested", "nothing", "empty"})
        EXPECT_FALSE(Settings::Has(absent)) << absent;
}

TEST_F(SettingsTest, CommandLineBeatsEnvironmentBeatsFileBeatsDefault) {
    struct Case {
        bool file, env, cli;
        const char* expected;
    };
    // All eight combinations of the three sources, so every pair is compared directly and the
    // default shows up only when none is set.
    const Case cases[] = {
        {false, false, false, "default"}, {true, false, false, "file"}, {false, true, false, "env"},
        {false, false, true, "cli"},      {true, true, false, "env"},   {true, false, true, "cli"},
        {false, true, true, "cli"},       {true, true, true, "cli"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "file=" << c.file << " env=" << c.env << " cli=" << c.cli);
        // Reset clears the stored values but cannot be relied on to change the environment, so the
        // variable from the round before is removed separately.
        Settings::Reset();
        ::unsetenv("GAME_GM_URL");
        if (c.file) Settings::Load(WriteFile("layer.json", R"({"gm": {"url": "file"}})"));
        if (c.env) SetEnv("GAME_GM_URL", "env");
        if (c.cli) Parse({"game", "--set", "gm.url=cli"});
        EXPECT_EQ(Settings::GetString("gm.url", "default"), c.expected);
        EXPECT_EQ(Settings::Has("gm.url"), c.file || c.env || c.cli);
    }
}

TEST_F(SettingsTest, SetRanksWithTheCommandLineLatestWins) {
    SetEnv("GAME_A_B", "env");
    Parse({"game", "--a.b=cli"});
    // Set and the command line share one rank, and the later call wins in either direction:
    // program replaces cli, and "cli again" then replaces program. Both stay above the
    // environment.
    Settings::Set("a.b", "program");
    EXPECT_EQ(Settings::GetString("a.b"), "program");
    Parse({"game", "--a.b=cli again"});
    EXPECT_EQ(Settings::GetString("a.b"), "cli again");
}

TEST_F(SettingsTest, EmptyEnvironmentVariableCountsAsUnset) {
    Settings::Load(WriteFile("game.json", R"({"gm": {"url": "file"}})"));
    SetEnv("GAME_GM_URL", "");
    EXPECT_EQ(Settings::GetString("gm.url"), "file");
}

TEST_F(SettingsTest, CommandLineConsumesSettingsAndReturnsTheRest) {
    // An option counts as a setting if it is given through --set or has a dot in its name, so
    // --headless and --frames=10 are handed back. The split is at the first equals sign, which
    // leaves "c=d" as the value of a.b. Everything from "--" on is returned untouched, even
    // --x.y=1, which would otherwise be a setting.
    auto rest = Parse({"game", "--headless", "--set", "gm.url=http://127.0.0.1:8080/x?a=b",
                       "--screen.width=800", "--frames=10", "--set=a.b=c=d", "positional", "--", "--x.y=1"});
    EXPECT_EQ(rest,
              (std::vector<std::string>{"game", "--headless", "--frames=10", "positional", "--", "--x.y=1"}));
    EXPECT_EQ(Settings::GetString("gm.url"), "http://127.0.0.1:8080/x?a=b");
    EXPECT_EQ(Settings::GetInt("screen.width"), 800);
    EXPECT_EQ(Settings::GetString("a.b"), "c=d");
    EXPECT_FALSE(Settings::Has("frames"));
    EXPECT_FALSE(Settings::Has("x.y"));
    EXPECT_EQ(Settings::SourceOf("gm.url"), "command line");
}

TEST_F(SettingsTest, MalformedSetOptionIsAnError) {
    // In turn: no argument after --set, an argument without an equals sign, and an empty key in
    // front of one.
    for (std::vector<const char*> args :
         {std::vector<const char*>{"game", "--set"}, std::vector<const char*>{"game", "--set", "novalue"},
          std::vector<const char*>{"game", "--set==x"}}) {
        std::string error = ErrorOf([&] { Parse(args); });
        EXPECT_TRUE(error.starts_with("command line: --set")) << error;
    }
}

TEST_F(SettingsTest, MalformedValueNamesItsSourceKeyAndValue) {
    std::string path = WriteFile("game.json", R"({"gm": {"timeout": "abc"}})");
    struct Case {
        const char* layer;
        std::string expected;
    };
    // The same bad value through each source. Only the beginning of the message changes, and it
    // tells the user where to look: the path, the variable name or the command line.
    const Case cases[] = {
        {"file", path + R"(: key "gm.timeout": expected a 32-bit integer, got "abc")"},
        {"env",
         R"(environment variable GAME_GM_TIMEOUT: key "gm.timeout": expected a 32-bit integer, got "abc")"},
        {"cli", R"(command line: key "gm.timeout": expected a 32-bit integer, got "abc")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        Settings::Reset();
        ::unsetenv("GAME_GM_TIMEOUT");
        std::string layer = c.layer;
        if (layer == "file") Settings::Load(path);
        if (layer == "env") SetEnv("GAME_GM_TIMEOUT", "abc");
        if (layer == "cli") Parse({"game", "--gm.timeout=abc"});
        // The fallback of 3 is for a key that is absent. A value that is present but malformed
        // must throw and not fall back, or a typing error would go unnoticed.
        EXPECT_EQ(ErrorOf([] { Settings::GetInt("gm.timeout", 3); }), c.expected);
    }
}

TEST_F(SettingsTest, MalformedSecretIsReportedWithoutItsValue) {
    SetEnv("GAME_GM_SECRETKEY", "hunter2");
    // Reading the secret as an int forces the malformed-value error. The message must still name
    // the variable and the key, so that the user can find the mistake without the value being
    // shown.
    std::string error = ErrorOf([] { Settings::GetInt("gm.secretKey"); });
    EXPECT_NE(error.find("GAME_GM_SECRETKEY"), std::string::npos) << error;
    EXPECT_NE(error.find("\"gm.secretKey\""), std::string::npos) << error;
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
}

TEST_F(SettingsTest, BadSettingsFileIsAnErrorNamingTheFile) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // The first text breaks off inside the secret itself, so a parser message that quotes the
    // input near the error would reveal it. The check for "hunter2" below guards against that. The
    // last two are valid JSON but have no keys to flatten.
    const Case cases[] = {
        {R"({"gm": {"secretKey": "hunter2)", "not valid JSON (at line 1, column"},
        {"", "not valid JSON"},
        {R"({"a": 1,})", "not valid JSON"},
        {"[1, 2]", "expected a JSON object at the top level"},
        {"\"text\"", "expected a JSON object at the top level"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string path = WriteFile("bad.json", c.text);
        std::string error = ErrorOf([&] { Settings::Load(path); });
        EXPECT_TRUE(error.starts_with(path + ": ")) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
    }
}

TEST_F(SettingsTest, MissingFileThrowsFromLoadAndIsFalseFromLoadIfExists) {
    std::string path = (_dir / "absent.json").string();
    // The same absent path is an error for Load but an ordinary false for LoadIfExists.
    std::string error = ErrorOf([&] { Settings::Load(path); });
    EXPECT_TRUE(error.starts_with(path + ": cannot read the settings file")) << error;
    EXPECT_FALSE(Settings::LoadIfExists(path));
    EXPECT_TRUE(Settings::LoadIfExists(WriteFile("present.json", R"({"k": {"v": 1}})")));
    EXPECT_EQ(Settings::GetInt("k.v"), 1);
}

TEST_F(SettingsTest, LaterFileOverridesEarlierFileKeyByKey) {
    Settings::Load(WriteFile("base.json", R"({"a": {"x": 1, "y": 2}})"));
    std::string local = WriteFile("local.json", R"({"a": {"y": 3}})");
    Settings::Load(local);
    // The second file also has an "a" object, yet it replaces only a.y: files merge by flattened
    // key, not by top-level object. SourceOf follows the file that supplied the winning value.
    EXPECT_EQ(Settings::GetInt("a.x"), 1);
    EXPECT_EQ(Settings::GetInt("a.y"), 3);
    EXPECT_EQ(Settings::SourceOf("a.y"), local);
}

TEST_F(SettingsTest, BoolAcceptsCommonSpellingsInAnyCase) {
    struct Case {
        const char* text;
        std::optional<bool> value;  // nothing: malformed
    };
    const Case cases[] = {
        {"true", true},   {"TRUE", true},   {"Yes", true}, {"on", true},    {"1", true},
        {" true ", true}, {"false", false}, {"No", false}, {"OFF", false},  {"0", false},
        {"2", {}},        {"yesno", {}},    {"", {}},      {"enabled", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Settings::Set("flag.value", c.text);
        if (c.value) {
            // The fallback is the opposite of the expected value, so a getter that ignored the
            // setting and returned its fallback would fail.
            EXPECT_EQ(Settings::GetBool("flag.value", !*c.value), *c.value);
        } else {
            EXPECT_NE(ErrorOf([] { Settings::GetBool("flag.value"); }).find("expected a bool"),
                      std::string::npos);
        }
    }
    // Real JSON bools in a file read too.
    Settings::Reset();
    Settings::Load(WriteFile("flags.json", R"({"f": {"on": true, "off": false}})"));
    EXPECT_TRUE(Settings::GetBool("f.on"));
    // Here too the fallback is true, so false can only come from the file.
    EXPECT_FALSE(Settings::GetBool("f.off", true));
}

TEST_F(SettingsTest, NumbersParseStrictlyAndWithinRange) {
    struct Case {
        const char* text;
        std::optional<int> asInt;
        std::optional<int64_t> asInt64;
        std::optional<double> asDouble;
    };
    // An empty column means that the getter must throw. 3000000000 is above the int maximum of
    // 2147483647 but fits int64. 1e3 is a whole number, yet it is refused as an integer because of
    // its form. Spaces around a number and a leading plus are accepted; trailing letters, hex, nan
    // and inf are not.
    const Case cases[] = {
        {"42", 42, 42, 42.0},  {" -7 ", -7, -7, -7.0},
        {"+3", 3, 3, 3.0},     {"3000000000", {}, 3000000000LL, 3e9},
        {"1.5", {}, {}, 1.5},  {"1e3", {}, {}, 1000.0},
        {"12abc", {}, {}, {}}, {"nan", {}, {}, {}},
        {"inf", {}, {}, {}},   {"0x10", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Settings::Set("n.value", c.text);
        // Generic because each getter returns its own type: expected is the matching optional and
        // read the call to make.
        auto check = [](auto expected, auto read) {
            if (expected) {
                EXPECT_EQ(read(), *expected);
            } else {
                EXPECT_NE(ErrorOf([&] { read(); }), "(no SettingsError)");
            }
        };
        check(c.asInt, [] { return Settings::GetInt("n.value"); });
        check(c.asInt64, [] { return Settings::GetInt64("n.value"); });
        check(c.asDouble, [] { return Settings::GetDouble("n.value"); });
    }
    // 1e40 fits a double but lies beyond the float maximum of about 3.4e38, so GetFloat must
    // report it rather than return infinity.
    Settings::Set("n.value", "1e40");
    EXPECT_NE(ErrorOf([] { Settings::GetFloat("n.value"); }), "(no SettingsError)");
    Settings::Set("n.value", 0.1f);
    // Exact equality is meant: a float stored through Set must come back with the same bits,
    // however it is kept in between.
    EXPECT_EQ(Settings::GetFloat("n.value"), 0.1f);
}

TEST_F(SettingsTest, UnknownKeysOfFilesAndTheCommandLineAreNamedWithTheirSourceAndANearKey) {
    const std::string path = WriteFile(
        "game.json", R"({"screen": {"widht": 600, "height": 900}, "gm": {"URL": "x"}, "zz": {"q": 1}})");
    Settings::Load(path);
    Parse({"game", "--screen.vsynccount=0", "--render.colour=red", "--set", "gm.gameId=3"});
    Settings::Set("program.own", "set in code, not by a user");
    SetEnv("GAME_NOT_A_KEY", "1");
    SetEnv("GAME_GM_GAMEIDD", "1");
    SetEnv("GAME_SCREEN_DPI", "200");  // known

    // The order is fixed, with the file first, then the command line, then the environment, and by
    // key within each, not by order of appearance: gm.URL comes before screen.widht. A key that
    // differs only in case is unknown as well. gm.gameId and GAME_SCREEN_DPI are known and draw no
    // warning, and neither does program.own, which was set from code. A suggestion appears only
    // when a known key is near, so render.colour gets none.
    EXPECT_EQ(Settings::UnknownKeyWarnings(),
              (std::vector<std::string>{
                  path + ": unknown setting \"gm.URL\" (did you mean \"gm.url\"?)",
                  path + ": unknown setting \"screen.widht\" (did you mean \"screen.width\"?)",
                  path + ": unknown setting \"zz.q\"",
                  "command line: unknown setting \"render.colour\"",
                  "command line: unknown setting \"screen.vsynccount\" (did you mean \"screen.vSyncCount\"?)",
                  "environment variable GAME_GM_GAMEIDD: unknown setting (did you mean GAME_GM_GAMEID?)",
                  "environment variable GAME_NOT_A_KEY: unknown setting",
              }));
}

TEST_F(SettingsTest, DeclaredKeysAndSectionsAreKnown) {
    // Needs a process in which nothing has declared tuning.step yet, because a Reset does not take
    // declarations back.
    EXPECT_FALSE(Settings::IsKnownKey("tuning.step"));
    Settings::DeclareKey("tuning.step", "a step");
    // The star covers any depth below the section, so faults.http.status is known. The dot is part
    // of the pattern, which leaves out both faultsx.delay and the bare faults.
    Settings::DeclareKey("faults.*");
    EXPECT_TRUE(Settings::IsKnownKey("tuning.step"));
    EXPECT_TRUE(Settings::IsKnownKey("faults.delay"));
    EXPECT_TRUE(Settings::IsKnownKey("faults.http.status"));
    EXPECT_FALSE(Settings::IsKnownKey("faultsx.delay"));
    EXPECT_FALSE(Settings::IsKnownKey("faults"));
    Settings::Reset();
    EXPECT_TRUE(Settings::IsKnownKey("tuning.step")) << "declarations outlive a reset of the values";
    Parse({"game", "--faults.delay=3", "--tuning.step=2"});
    EXPECT_TRUE(Settings::UnknownKeyWarnings().empty());
}

TEST_F(SettingsTest, TheShippedSettingsFileHasOnlyKnownKeysEachWithADescription) {
    // GAME_CONFIG_DIR must be a string literal supplied by the build, since it is joined with the
    // file name at compile time.
    Settings::Load(GAME_CONFIG_DIR "/game.json");
    // The warnings also cover the environment, so an unknown variable with the GAME_ prefix in the
    // shell that runs the tests makes this fail too.
    EXPECT_EQ(Settings::UnknownKeyWarnings(), std::vector<std::string>{});
    for (const auto& known : Settings::KnownKeys()) EXPECT_FALSE(known.about.empty()) << known.key;
}

// Dots and dashes both become underscores and case is dropped, so the name cannot be turned back
// into a key: app.open-url and app.open.url would share GAME_APP_OPEN_URL. No underscore is put
// between the words of secretKey.
TEST_F(SettingsTest, EnvironmentNameIsPrefixedUpperCaseWithUnderscores) {
    EXPECT_EQ(Settings::EnvironmentName("gm.secretKey"), "GAME_GM_SECRETKEY");
    EXPECT_EQ(Settings::EnvironmentName("app.open-url.cmd2"), "GAME_APP_OPEN_URL_CMD2");
}

}  // namespace
