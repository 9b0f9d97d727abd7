// One tracked step of play ("GameStart" or a level "L003"): how many plays were merged into it,
// their time in whole seconds and their result. Its four public fields are its stored JSON.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/json_record.h"
#include "toolkit/utils/stopwatch.h"

struct PlayerProgress {
    std::string stepName;
    int32_t stepCount = 0;
    int32_t stepDuration = 0;  // seconds
    int32_t status = 0;        // 1 success, 0 failure

    // A record read from storage: its stopwatch is not running until resumed.
    PlayerProgress() = default;
    // A step beginning now: its stopwatch runs.
    explicit PlayerProgress(std::string name);

    // The merge key: step name followed by the status ("L0011").
    std::string Key() const;

    void Pause() { _stopwatch.Stop(); }
    void Resume() { _stopwatch.Start(); }
    bool IsRunning() const { return _stopwatch.IsRunning(); }
    // Moves the measured time into stepDuration (rounded, halves to even) and stops the watch.
    void SaveDuration();
    void Finalize(int32_t targetStatus);

    JSON_RECORD(PlayerProgress, stepName, stepCount, stepDuration, status)

private:
    Stopwatch _stopwatch;
};
