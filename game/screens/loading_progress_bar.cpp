/*
 * Every frame the boot state is turned into a target fraction, and the shown value moves towards
 * it before fill and text are updated. Most of the state is polled; only the start of the game
 * arrives as an event, heard while the component is enabled.
 */
#include "game/screens/loading_progress_bar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "data/stat_keys.h"
#include "data/stats/player_stats.h"
#include "game/flow/game_controller.h"
#include "platform/core/time.h"
#include "toolkit/gm/kes_gm.h"
#include "toolkit/gm/kes_gm_controller_base.h"

float LoadingProgressBar::BootProgress() const {
    using Status = KesGm::InitializationStatus;
    // Tested from the furthest stage back, so the first match wins and earlier stages need no
    // check.
    if (_gameInitialized) return 1.0f;
    if (KesGmControllerBase::IsInitialized()) return 0.9f;
    if (KesGm::IsInitialized()) return 0.7f;
    const Status status = KesGm::Status();
    if (status == Status::Initializing || status == Status::RetryingToSolveConnectionProblems) return 0.4f;
    if (status == Status::WaitingToConnectInternet || status == Status::Failed) return 0.5f;
    return PlayerStats::HasStat(StatKeys::CurrencyAmount) ? 0.2f : 0.0f;
}

void LoadingProgressBar::OnEnable() {
    GameController::Initialized.Subscribe(this, &LoadingProgressBar::OnGameInitialized);
    _shown = 0;
    // No real percentage is -1, so the first Show writes the text even at 0%.
    _shownPercent = -1;
    Show();
}

void LoadingProgressBar::OnDisable() {
    GameController::Initialized.Unsubscribe(this, &LoadingProgressBar::OnGameInitialized);
}

void LoadingProgressBar::Update() {
    const float target = BootProgress();
    // Eases towards the target, reaching it within a few tenths of a second.
    _shown += (target - _shown) * std::min(1.0f, Time::UnscaledDeltaTime() * 10.0f);
    // Easing alone would only creep closer, so the last half percent is skipped. A target below
    // the shown value also lands here, and the bar drops to it at once.
    if (target - _shown < 0.005f) _shown = target;
    Show();
}

void LoadingProgressBar::Show() {
    if (Image* fill = _fill.Get()) fill->SetFillAmount(_shown);
    const int percent = static_cast<int>(std::lround(_shown * 100));
    // The fill moves every frame, but the text is rebuilt only when the whole percentage changes.
    if (percent == _shownPercent) return;
    _shownPercent = percent;
    if (Text* status = _status.Get()) status->SetText("Loading " + std::to_string(percent) + "%");
}
