// The end of a level: a victory or a defeat layout with the score in compact form. The claim
// (or retry) button counts the score down while a coin burst flies to the counter; the whole
// score is paid when the first coin lands, and a game second after the last one the panel
// reports that it has finished.
#pragma once

#include <functional>
#include <memory>

#include "game/screens/game_over_panel_params.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"
#include "toolkit/navigation/panel_view.h"

class MovingCoinAnimator;

struct GameOverPanelDefinition {
    Transform* victoryContainer = nullptr;  // holds the claim button
    Transform* defeatContainer = nullptr;   // holds the retry button
    Text* scoreText = nullptr;
    MovingCoinAnimator* movingCoin = nullptr;
    Button* regularClaimButton = nullptr;
    Button* regularRetryButton = nullptr;
};

class GameOverPanel : public PanelView {
public:
    using Definition = GameOverPanelDefinition;
    GameOverPanel() = default;
    explicit GameOverPanel(const Definition& d) { SetSceneReferences(d); }
    void SetSceneReferences(const Definition& d);

    static inline Event<> NextLevelButtonClicked;
    static inline Event<> RetryButtonClicked;

    static constexpr float ScoreCountSeconds = 1.0f;  // real time
    static constexpr float FinishDelay = 1.0f;        // game time after the last coin

    // Parameters that are not GameOverPanelParams leave the panel closed.
    void Open(std::shared_ptr<PanelParams> params) override;
    void Close() override;

    void OnRegularClaimButtonClicked();
    void OnRegularRetryButtonClicked();

    const std::shared_ptr<GameOverPanelParams>& CurrentParams() const { return _params; }
    Button* ClaimButton() const { return _regularClaimButton.Get(); }
    Button* RetryButton() const { return _regularRetryButton.Get(); }

private:
    ObjectPtr<Transform> _victoryContainer, _defeatContainer;
    ObjectPtr<Text> _scoreText;
    ObjectPtr<MovingCoinAnimator> _movingCoin;
    ObjectPtr<Button> _regularClaimButton, _regularRetryButton;
    std::shared_ptr<GameOverPanelParams> _params;

    void OnButtonClicked(Button* pressed);
    void SetContainers(bool isSuccess);
    void ButtonClickEventInvoker();
    void PlayMovingCoinAnimation(int32_t coin, std::function<void()> onFirstCoinCollected,
                                 std::function<void()> onLastCoinCollected);
    void PlayScoreAnimation(int32_t startValue, int32_t endValue,
                            std::function<void()> onScoreAnimationCompleted, float completeDelay);
    void ShowScore(int32_t value);
};
