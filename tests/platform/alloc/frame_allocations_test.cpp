// Heap allocations of a steady-state frame and of the reads code makes every frame. This binary
// replaces the global operator new with a counting one, so each count is exact.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "alloc_counter.h"
#include "app/scenes/crowd_scene.h"
#include "app/scenes/demo_scene.h"
#include "platform/core/settings.h"
#include "platform/device/screen.h"
#include "platform/render/render.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"

namespace {

// Counts the heap allocations made while a piece of work runs, as the difference between two
// readings of one global counter. The tests first bring settings, screen, scene or UI to a state
// where buffers have their size, and only then measure, expecting exactly zero. Whatever runs
// inside the measured callable counts, the checks in it included, so set-up belongs before it. Two
// further tests cover what reading settings from the environment must still do: name the source of
// a bad value and find a very long key.
uint64_t AllocationsOf(const std::function<void()>& work) {
    const uint64_t before = alloc_counter::Count();
    work();
    return alloc_counter::Count() - before;
}

class FrameAllocationsTest : public EngineTest {
protected:
    TempFolder folder;

    void SetUp() override { Settings::Reset(); }
    // Environment variables, settings and the screen's recorded size belong to the whole process,
    // so without this the next test would inherit them.
    void TearDown() override {
        unsetenv("GAME_FROM_ENV_NUMBER");
        unsetenv("GAME_FROM_ENV_FLAG");
        Settings::Reset();
        Screen::Reset();
    }
};

}  // namespace

TEST_F(FrameAllocationsTest, ReadingANumberOrABoolFromAnyLayerAllocatesNothing) {
    const std::string file = folder / "settings.json";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before it is loaded.
    std::ofstream(file) << R"({"fromFile": {"number": 3, "flag": "Yes"}})";
    Settings::Load(file);
    Settings::Set("fromProgram.number", 4);
    // The spaces are deliberate: the read has to trim them and still see false, without building a
    // trimmed copy on the heap.
    Settings::Set("fromProgram.flag", " off ");
    setenv("GAME_FROM_ENV_NUMBER", "5", 1);
    setenv("GAME_FROM_ENV_FLAG", "TRUE", 1);

    struct Case {
        const char* layer;
        const char* number;
        const char* flag;
        int value;
        bool flagValue;
    };
    // Each case reads from a different source. The numbers 3, 4, 5 and the fallback 9 all differ,
    // so a value taken from the wrong source shows up.
    for (const Case& c : {Case{"file", "fromFile.number", "fromFile.flag", 3, true},
                          Case{"program", "fromProgram.number", "fromProgram.flag", 4, false},
                          Case{"environment", "from.env.number", "from.env.flag", 5, true},
                          Case{"none (the fallback)", "absent.number", "absent.flag", 9, true}}) {
        // The results are kept out here and compared after the count, so that the comparisons and
        // their messages are not measured.
        int asInt = 0;
        int64_t asInt64 = 0;
        float asFloat = 0;
        double asDouble = 0;
        bool flag = false, has = false;
        EXPECT_EQ(AllocationsOf([&] {
                      asInt = Settings::GetInt(c.number, 9);
                      asInt64 = Settings::GetInt64(c.number, 9);
                      asFloat = Settings::GetFloat(c.number, 9);
                      asDouble = Settings::GetDouble(c.number, 9);
                      flag = Settings::GetBool(c.flag, true);
                      has = Settings::Has(c.number);
                  }),
                  0u)
            << c.layer;
        EXPECT_EQ(asInt, c.value) << c.layer;
        EXPECT_EQ(asInt64, c.value) << c.layer;
        EXPECT_EQ(asFloat, static_cast<float>(c.value)) << c.layer;
        EXPECT_EQ(asDouble, c.value) << c.layer;
        // Only the program's flag is false while the fallback is true, so that case tells a parsed
        // flag from a fallback.
        EXPECT_EQ(flag, c.flagValue) << c.layer;
        // Only the absent key expects 9, so this asks for true in the first three cases and false
        // in the last: a fallback does not make a key present.
        EXPECT_EQ(has, c.value != 9) << c.layer;
    }
}

TEST_F(FrameAllocationsTest, AMalformedValueStillNamesTheEnvironmentVariableItCameFrom) {
    setenv("GAME_FROM_ENV_NUMBER", "five", 1);
    try {
        // No fallback is given, and the call has to throw; if it returns, the next line fails the
        // test.
        Settings::GetInt("from.env.number");
        FAIL() << "a malformed number was taken";
    } catch (const SettingsError& e) {
        EXPECT_NE(std::string(e.what()).find("environment variable GAME_FROM_ENV_NUMBER"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(Settings::SourceOf("from.env.number"), "environment variable GAME_FROM_ENV_NUMBER");
}

TEST_F(FrameAllocationsTest, AKeyTooLongToNameOnTheStackIsStillFoundInTheEnvironment) {
    // The key has 205 characters and its variable name 210, as the prefix adds five: the dot
    // becomes an underscore and the letters become capitals.
    const std::string key = "long." + std::string(200, 'k');
    const std::string name = Settings::EnvironmentName(key);
    ASSERT_EQ(name, "GAME_LONG_" + std::string(200, 'K'));
    setenv(name.c_str(), "7", 1);
    EXPECT_EQ(Settings::GetInt(key), 7);
    unsetenv(name.c_str());
    // With the variable gone the same key gives the fallback 1 instead of 7, so the earlier value
    // must not have been remembered.
    EXPECT_EQ(Settings::GetInt(key, 1), 1);
}

TEST_F(FrameAllocationsTest, TheScreenReadsOfAFrameAllocateNothingFromTheSettingsOrRecorded) {
    // Only the width and the sync count are set; the height, full screen and dpi checked below
    // come from the defaults, so both ways of reading are measured.
    Settings::Set("screen.width", 720);
    Settings::Set("screen.vSyncCount", 0);
    EXPECT_EQ(AllocationsOf([] {
                  EXPECT_EQ(Screen::Width(), 720);
                  EXPECT_EQ(Screen::Height(), 960);
                  EXPECT_EQ(Screen::VSyncCount(), 0);
                  EXPECT_FALSE(Screen::FullScreen());
                  EXPECT_EQ(Screen::Dpi(), 160.0f);
              }),
              0u);
    // From here the size comes from the recorded resolution, which has to win over the width of
    // 720 still in the settings.
    Screen::SetResolution(300, 400, false);
    EXPECT_EQ(AllocationsOf([] { EXPECT_EQ(Screen::Width() * Screen::Height(), 300 * 400); }), 0u);
}

TEST_F(FrameAllocationsTest, ASteadyStateHeadlessFrameOfTheDemoAndOfTheCrowdAllocatesNothing) {
    RenderSystem render;  // the null backend: the frame is gathered, nothing drawn
    // The lambdas capture nothing, so they convert to the plain function pointers that the pairs
    // hold.
    for (const auto& [name, build] :
         {std::pair<const char*, void (*)()>{"demo", [] { BuildDemoScene(); }},
          std::pair<const char*, void (*)()>{"crowd", [] { BuildCrowdScene(); }}}) {
        engine.LoadScene(build);
        // Steady: the bodies have settled and the particles live their full five seconds, so
        // the frame's buffers have grown to what the scene needs.
        engine.RunFrames(6 * 60);
        EXPECT_EQ(AllocationsOf([&] { engine.RunFrames(120); }), 0u) << name;
    }
}

// Frames that change what the UI shows, and take a finger's drag, but make nothing new: a text
// counting up and fading, an element shown and hidden in turn (the UI's order and draw list
// built again), a drag delivered every frame.
TEST_F(FrameAllocationsTest, AFrameThatChangesTheUiButMakesNothingNewAllocatesNothing) {
    RenderSystem render;
    GameObject& root = GameObject::CreateWith<RectTransform>("canvas");
    root.AddComponent<Canvas>();
    auto element = [&](const char* name, Vector2 size) -> GameObject& {
        GameObject& go = GameObject::CreateWith<RectTransform>(name, &root.transform());
        static_cast<RectTransform&>(go.transform()).SetSizeDelta(size);
        return go;
    };
    Text& counter = element("counter", {300, 60}).AddComponent<Text>();
    GameObject& badge = element("badge", {40, 40});
    badge.AddComponent<Image>();
    GameObject& pad = element("pad", {1080, 1920});
    pad.AddComponent<Image>();
    // Counts the drags delivered, to prove at the end that the measured frames really carried a
    // drag.
    struct Dragged final : Behaviour, IBeginDragHandler, IDragHandler {
        int drags = 0;
        void OnBeginDrag(const PointerEventData&) override {}
        void OnDrag(const PointerEventData&) override { ++drags; }
    };
    Dragged& dragged = pad.AddComponent<Dragged>();
    // The press is queued once and never lifted, so the moves that follow belong to one drag.
    EventSystem::Current().QueuePointerDown({500, 900});

    int frame = 0;
    auto change = [&] {
        ++frame;
        char text[32];  // "<b>1234</b>": short enough to stay in the string itself
        // The number stays between 1000 and 1999, so the text is always 11 characters: it changes
        // every frame but never grows.
        std::snprintf(text, sizeof text, "<b>%d</b>", 1000 + frame % 1000);
        counter.SetText(text);
        counter.SetColor(Color::White().WithAlpha(0.5f + 0.5f * static_cast<float>(frame % 2)));
        // Shown on even frames and hidden on odd ones, so each frame differs from the one before.
        badge.SetActive(frame % 2 == 0);
        // The x runs from 530 to 536 and round again, so two frames in a row never have the same
        // position and there is a real move to deliver each time.
        EventSystem::Current().QueuePointerMove({530.0f + static_cast<float>(frame % 7), 900});
    };
    // The comma makes both the change and the frame part of the loop's body, here and in the
    // measured loop.
    for (int i = 0; i < 60; ++i) change(), engine.Step(kFrame);  // every list at its size
    EXPECT_EQ(AllocationsOf([&] {
                  for (int i = 0; i < 120; ++i) change(), engine.Step(kFrame);
              }),
              0u);
    // With 60 frames of warm-up and 120 measured, 180 moves are sent; the margin leaves room for
    // those spent on starting the drag.
    EXPECT_GT(dragged.drags, 100);
    // After 180 frames the count is even, so the badge is shown and counter, badge and pad make
    // three items; on an odd count it would be two.
    EXPECT_EQ(render.LastFrame().ui.size(), frame % 2 == 0 ? 3u : 2u);
}
