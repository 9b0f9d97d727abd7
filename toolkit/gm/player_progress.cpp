#include "toolkit/gm/player_progress.h"

#include <cmath>
#include <utility>

PlayerProgress::PlayerProgress(std::string name)
    : stepName(std::move(name)), _stopwatch(Stopwatch::StartNew()) {}

std::string PlayerProgress::Key() const { return stepName + std::to_string(status); }

void PlayerProgress::SaveDuration() {
    _stopwatch.Stop();
    // nearbyint rounds halves to the even integer in the default rounding mode.
    stepDuration += static_cast<int32_t>(std::nearbyint(_stopwatch.ElapsedSeconds()));
    _stopwatch.Reset();
}

void PlayerProgress::Finalize(int32_t targetStatus) {
    stepCount = 1;
    status = targetStatus;
    SaveDuration();
}
