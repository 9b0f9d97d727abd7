// What the game flow hands the game-over panel: the outcome, the coin score (-1: the panel
// draws one) and what to run when the panel has finished.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "game/flow/game_content_types.h"
#include "toolkit/navigation/panel_params.h"

class GameOverPanelParams : public PanelParams {
public:
    GameOverPanelParams(bool isSuccess, int32_t score, std::function<void()> onCompleted)
        : PanelParams(GameContentTypes::GameOverPanel),
          IsSuccess(isSuccess),
          Score(score),
          OnCompleted(std::move(onCompleted)) {}

    bool IsSuccess;
    int32_t Score;
    std::function<void()> OnCompleted;

    std::shared_ptr<PanelParams> CreateShallowCopy() const override {
        return std::make_shared<GameOverPanelParams>(*this);
    }
    std::string ToString() const override {
        return "{ContentType: " + ContentType + ", IsSuccess: " + (IsSuccess ? "True" : "False") +
               ", Score: " + std::to_string(Score) + "}";
    }
};
