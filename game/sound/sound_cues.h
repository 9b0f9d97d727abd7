// The game's sound cues: which sound each moment of play makes, and when. It listens to the
// game's events (shots and blasts per weapon kind, knock-outs and combo steps, coins landing, the
// shop, the level won, the claim, every button) and plays through the audio system; before its
// first frame it starts the music.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class Button;
class ComboController;
class InGamePanel;
class WeaponBase;
struct WeaponData;

struct SoundCuesDefinition {
    InGamePanel* inGame = nullptr;     // its knock-outs
    ComboController* combo = nullptr;  // its count picks the combo's step
    Button* claimButton = nullptr;     // the game-over panel's claim
    std::string music = "music_loop";  // empty: no music
};

class SoundCues final : public Behaviour {
public:
    using Definition = SoundCuesDefinition;
    explicit SoundCues(const Definition& d = {});

    // Real seconds between two coin sounds: a burst of coins ripples instead of roaring.
    static constexpr double CoinGap = 0.07;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    ObjectPtr<InGamePanel> _inGame;
    ObjectPtr<ComboController> _combo;
    ObjectPtr<Button> _claimButton;
    std::string _music;
    double _lastCoin = -1;

    void Listen(bool on);
    void OnFired(WeaponBase& weapon);
    void OnExploded(WeaponBase& weapon, const Vector3& at);
    void OnKnockOut(Vector3 at);
    void OnCoinArrived();
    void OnBought(const WeaponData& weapon);
    void OnInsufficientFunds();
    void OnLevelCompleted(bool success);
    void OnClaim();
    void OnButton(Button& button);
};
