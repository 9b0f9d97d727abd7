// Live tuning against gm-server on a simulated device whose frame time depends on the quality
// setting: where the first setting comes from, the snapshot search, its final setting stored and
// reported to "/performance", and the resolution the controller applies.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include "gm_backend_fixture.h"
#include "platform/device/screen.h"
#include "toolkit/coroutines/coroutine_controller.h"
#include "toolkit/gm/kes_gm_live_tune.h"

namespace {

using Source = KesGmLiveTune::LiveTuneSource;

struct Completion {
    int setting, fps;
    Source source;
    bool operator==(const Completion&) const = default;
};

}  // namespace

class LiveTuneTest : public GmBackendTest {
protected:
    // Frame seconds by current quality setting: the simulated device.
    std::function<double(int)> frameFor = [](int) { return 1.0 / 32; };
    std::vector<int> applied;
    std::vector<Completion> completions;

    double Frame() const {
        KesGmLiveTune* tune = KesGm::LiveTune();
        return frameFor(tune ? tune->CurrentSetting() : 10);
    }
    void RunDevice(double seconds) {
        const double end = Time::RealtimeSinceStartup() + seconds;
        while (Time::RealtimeSinceStartup() < end) engine.Step(Frame());
    }
    // Boots, records what the tuner does, initializes, and lets the first setting settle.
    KesGmLiveTune& BootAndStart() {
        Boot();
        KesGmLiveTune& tune = *KesGm::LiveTune();
        tune.QualitySettingsApplied.Subscribe([this](int s) { applied.push_back(s); });
        tune.TuningCompleted.Subscribe([this](int s, int fps, Source source) {
            completions.push_back({s, fps, source});
        });
        EXPECT_TRUE(PumpUntilInitialized(1.0 / 32));
        RunDevice(4);  // a quick tune, when there is one, is over
        return tune;
    }
    void Snapshot(KesGmLiveTune& tune) {
        tune.TakeSnapshot(2);
        RunDevice(4);
        tune.ApplyResult();
        engine.Step(Frame());
    }
    // The performance reports the server stored, as (setting, initial fps, final fps).
    std::vector<std::tuple<int, int, int>> Reports() {
        Pump(
            [] { return !CoroutineController::IsCoroutineRunning("KesGmLiveTunePerformanceReportRoutine"); });
        std::vector<std::tuple<int, int, int>> out;
        for (const auto& r : Rows("performance"))
            out.emplace_back(r["quality_setting"], r["initial_fps"], r["final_fps"]);
        return out;
    }
};

TEST_F(LiveTuneTest, TheFirstSettingComesFromTheStoreTheBackendOrAQuickMeasurement) {
    struct Case {
        const char* name;
        std::optional<int> stored, remote;
        int localSwitch;  // "LiveTuneEnabled"; -1 absent
        bool enabledByBackend;
        double frame;
        std::vector<int> applied;
        bool completed;
    };
    const Case cases[] = {
        {"stored 0 is clamped to 1", 0, 7, -1, true, 1.0 / 32, {1}, true},
        {"stored 4 beats the backend", 4, 7, -1, true, 1.0 / 32, {4}, true},
        {"the backend's 7", std::nullopt, 7, -1, true, 1.0 / 32, {7}, false},
        {"negative stored means none", -1, std::nullopt, -1, true, 1.0 / 32, {6}, false},  // 32 fps -> 6
        {"quick tune not needed at 64 fps", std::nullopt, std::nullopt, -1, true, 1.0 / 64, {}, false},
        {"switched off locally", 4, 7, 0, true, 1.0 / 32, {}, false},
        {"switched off by the backend", 4, 7, -1, false, 1.0 / 32, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartServer({{"liveTuneEnabled", c.enabledByBackend}}, c.remote);
        Prefs::Open(data.Path());
        if (c.stored) Prefs::SetInt(KesGmLiveTune::QualitySettingKey, *c.stored);
        if (c.localSwitch >= 0) Prefs::SetInt(KesGmLiveTune::LiveTuneEnabledKey, c.localSwitch);
        Prefs::Close();
        const int code = WaitExit(RunChild([&] {
            frameFor = [&](int) { return c.frame; };
            KesGmLiveTune& tune = BootAndStart();
            if (applied != c.applied) return 10;
            if (tune.IsTuningCompleted != c.completed) return 11;
            return 0;
        }));
        EXPECT_EQ(code, 0);
        server.reset();
        std::filesystem::remove_all(data.Path());
        std::filesystem::create_directory(data.Path());
    }
}

TEST_F(LiveTuneTest, TheQuickTunedSettingSetsTheScaledResolution) {
    StartServer();
    BootAndStart();
    EXPECT_EQ(applied, std::vector<int>{6});
    // (6 + 8) / 18 of 540 x 960, rounded
    EXPECT_EQ(Screen::Width(), 420);
    EXPECT_EQ(Screen::Height(), 747);
    EXPECT_EQ(Application::TargetFrameRate(), 60);
    EXPECT_EQ(Screen::VSyncCount(), 0);
}

TEST_F(LiveTuneTest, ReturningToASampledSettingEndsWithTheBestSampleTheFirstOfEqualOnes) {
    StartServer();
    // 32 fps down to setting 6, 16 fps at 5 and below.
    frameFor = [](int setting) { return setting >= 6 ? 1.0 / 32 : 1.0 / 16; };
    KesGmLiveTune& tune = BootAndStart();  // quick tune: 32 fps at 10 -> 6
    Snapshot(tune);                        // 32 at 6: better than nothing, one lower -> 5
    Snapshot(tune);                        // 16 at 5: target 30, much worse -> midpoint 6, sampled
    EXPECT_EQ(applied, (std::vector<int>{6, 5, 10}));
    EXPECT_TRUE(log.Contains(LogType::Debug, "We are in a loop, choose best sample and continue"));
    EXPECT_TRUE(log.Contains(LogType::Debug, "## BEST SAMPLE: QualitySetting: 10, FPS: 32"));
    EXPECT_EQ(completions, (std::vector<Completion>{{10, 32, Source::Runtime}}));
    EXPECT_TRUE(tune.IsTuningCompleted);
    EXPECT_EQ(tune.TargetFrameRate(), 30);
    EXPECT_EQ(Application::TargetFrameRate(), 32);
    EXPECT_EQ(Prefs::GetInt(KesGmLiveTune::QualitySettingKey, -1), 10);
    EXPECT_EQ(Reports(), (std::vector<std::tuple<int, int, int>>{{10, 32, 32}}));
    EXPECT_EQ(Screen::Width(), 540);

    log.Clear();
    tune.TakeSnapshot(1);
    EXPECT_TRUE(log.Contains(LogType::Debug, "Tuning is already completed"));
}

TEST_F(LiveTuneTest, ABackendSettingThatHoldsKeepsItsSourceAfterASecondSnapshot) {
    StartServer(DefaultGameSettings(), 7);
    frameFor = [](int) { return 1.0 / 64; };
    KesGmLiveTune& tune = BootAndStart();
    Snapshot(tune);
    EXPECT_TRUE(log.Contains(LogType::Debug, "Config applied but previous snapshot is NOT available."));
    EXPECT_TRUE(completions.empty());
    Snapshot(tune);
    EXPECT_TRUE(log.Contains(LogType::Warning, "Sample is ALREADY recorded"));
    EXPECT_EQ(applied, std::vector<int>{7});
    EXPECT_EQ(completions, (std::vector<Completion>{{7, 64, Source::Remote}}));
    EXPECT_EQ(Reports(), (std::vector<std::tuple<int, int, int>>{{7, 64, 64}}));
}

TEST_F(LiveTuneTest, GoingBackToASampledSettingFinishesOnceWithOneReport) {
    StartServer();
    // 32 fps at 10, 51.2 at 6, 45.5 at 5.
    frameFor = [](int setting) {
        return setting >= 10 ? 1.0 / 32 : setting == 6 ? 0.01953125 : 0.02197265625;
    };
    KesGmLiveTune& tune = BootAndStart();  // 32 at 10 -> 6
    Snapshot(tune);                        // 51.2 at 6: better, one lower -> 5
    Snapshot(tune);                        // 45.5 at 5: a little worse -> back to 6, sampled
    EXPECT_EQ(applied, (std::vector<int>{6, 5, 6}));
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].setting, 6);
    EXPECT_EQ(completions[0].fps, 51);
    EXPECT_EQ(Reports(), (std::vector<std::tuple<int, int, int>>{{6, 32, 51}}));
}

TEST_F(LiveTuneTest, ARebuiltClientStopsTheOldTunersSamplingAndReportMidFlight) {
    StartServer();
    KesGmLiveTune& tune = BootAndStart();
    ASSERT_FALSE(tune.IsTuningCompleted);
    ASSERT_TRUE(SetFaults({{"delayMs", 1000}, {"endpoints", {"/performance"}}}));
    tune.ReportPerformance(6, 30, 41);
    tune.TakeSnapshot(2);
    engine.Step(Frame());
    ASSERT_TRUE(CoroutineController::IsCoroutineRunning(KesGmLiveTune::PerformanceReportKey));
    ASSERT_TRUE(CoroutineController::IsCoroutineRunning(KesGmFpsSampler::SampleRoutineKey));

    KesGm rebuilt(KesGm::GameSettings());  // the old tuner goes with its sampling and report
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning(KesGmLiveTune::PerformanceReportKey));
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning(KesGmFpsSampler::SampleRoutineKey));
    // Past the old sampling's end and the report's answer: nothing steps into the old tuner.
    RunDevice(3);
    ASSERT_TRUE(Pump([] { return Http::InFlight() == 0; }));
    RunDevice(1);
    EXPECT_EQ(Rows("performance").size(), 1u);  // the server took it; its answer reached nobody
}
