/*
 * Shows a level's result and turns the button press into a payout and a report to the game flow.
 * Open stores the parameters that the later steps read, then fills in the score and layout. A
 * press starts two independent things: a count-down that only changes the text, and a coin
 * animation whose callbacks pay the score, raise the next-level or retry event and finally run
 * OnCompleted.
 */
#include "game/screens/game_over_panel.h"

#include "data/player_data.h"
#include "game/screens/kilo_formatter.h"
#include "game/screens/moving_coin_animator.h"
#include "platform/animation/tween.h"
#include "platform/core/game_object.h"
#include "toolkit/coroutines/coroutine_controller.h"
#include "toolkit/utils/random.h"

void GameOverPanel::SetSceneReferences(const Definition& d) {
    _victoryContainer = d.victoryContainer;
    _defeatContainer = d.defeatContainer;
    _scoreText = d.scoreText;
    _movingCoin = d.movingCoin;
    _regularClaimButton = d.regularClaimButton;
    _regularRetryButton = d.regularRetryButton;
}

void GameOverPanel::Open(std::shared_ptr<PanelParams> params) {
    // Parameters of another type also clear those of an earlier opening, so later clicks are
    // ignored.
    _params = std::dynamic_pointer_cast<GameOverPanelParams>(params);
    if (!_params) return;
    // Writes the drawn score, a multiple of 10 from 1000 up, into the shared parameters, so the
    // amount shown is also the amount paid.
    if (_params->Score == -1) _params->Score = Random::Range(100, 200) * 10;
    ShowScore(_params->Score);
    SetContainers(_params->IsSuccess);
    // A press in an earlier opening left its button disabled.
    if (Button* claim = _regularClaimButton.Get()) claim->SetInteractable(true);
    if (Button* retry = _regularRetryButton.Get()) retry->SetInteractable(true);
    PanelView::Open(std::shared_ptr<PanelParams>(_params));
}

void GameOverPanel::Close() {
    ContentBase::Close();
    OnClosed();
}

void GameOverPanel::ShowScore(int32_t value) {
    if (Text* text = _scoreText.Get()) text->SetText(KiloFormatter::KiloFormat(value));
}

void GameOverPanel::SetContainers(bool isSuccess) {
    if (Transform* victory = _victoryContainer.Get()) victory->gameObject().SetActive(isSuccess);
    if (Transform* defeat = _defeatContainer.Get()) defeat->gameObject().SetActive(!isSuccess);
}

void GameOverPanel::OnRegularClaimButtonClicked() { OnButtonClicked(_regularClaimButton.Get()); }
void GameOverPanel::OnRegularRetryButtonClicked() { OnButtonClicked(_regularRetryButton.Get()); }

void GameOverPanel::OnButtonClicked(Button* pressed) {
    if (!_params) return;
    // Blocks a second press, which would pay the score again.
    if (pressed) pressed->SetInteractable(false);
    PlayScoreAnimation(_params->Score, 0, nullptr, 0);
    ButtonClickEventInvoker();
}

void GameOverPanel::PlayScoreAnimation(int32_t startValue, int32_t endValue,
                                       std::function<void()> onScoreAnimationCompleted,
                                       float /*completeDelay*/) {
    // The tween runs on its own shared number, leaving the score in the parameters whole for the
    // payout. With OutCubic, a count from 1500 has about 188 left after half a second.
    auto value = std::make_shared<int32_t>(startValue);
    ObjectPtr<GameOverPanel> self(this);
    Tween::To([value] { return *value; }, [value](int v) { *value = v; }, endValue, ScoreCountSeconds)
        .SetEase(Ease::OutCubic)
        .SetIgnoreTimeScale(true)
        .SetTarget(*this)
        .OnUpdate([self, value] {
            if (GameOverPanel* panel = self.Get()) panel->ShowScore(*value);
        })
        .OnComplete([callback = std::move(onScoreAnimationCompleted)] {
            if (callback) callback();
        });
}

void GameOverPanel::ButtonClickEventInvoker() {
    // The outcome is copied now because the callback runs later, when _params may belong to
    // another opening.
    const bool success = _params->IsSuccess;
    PlayMovingCoinAnimation(_params->Score, nullptr, [success] {
        Event<>& event = success ? NextLevelButtonClicked : RetryButtonClicked;
        if (event.HasListeners()) event.Raise();
    });
}

void GameOverPanel::PlayMovingCoinAnimation(int32_t coin, std::function<void()> onFirstCoinCollected,
                                            std::function<void()> onLastCoinCollected) {
    // The callbacks hold the parameters and not the panel, so the payout and the report don't
    // depend on the panel still existing.
    std::shared_ptr<GameOverPanelParams> params = _params;
    auto first = [coin, onFirst = std::move(onFirstCoinCollected)] {
        PlayerData::Instance().AddCurrency(coin);
        if (onFirst) onFirst();
    };
    auto last = [params, onLast = std::move(onLastCoinCollected)] {
        CoroutineController::DoAfterGivenTime(
            FinishDelay,
            [params, onLast] {
                // The button's event comes before OnCompleted.
                if (onLast) onLast();
                if (params && params->OnCompleted) params->OnCompleted();
            },
            std::nullopt, false, false);
    };
    if (MovingCoinAnimator* animator = _movingCoin.Get()) {
        animator->Move(std::move(first), std::move(last));
        return;
    }
    // Without an animator the score is paid at once, but the report still waits for FinishDelay.
    first();
    last();
}
