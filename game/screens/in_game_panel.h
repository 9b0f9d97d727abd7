// The heads-up display of a level: the level number, the characters knocked out, the combo
// counter and the coin reward. Every kill sends a burst of coins from where the character was to
// the coin counter and pays 5 coins when the first coin lands; kills in quick succession queue up
// and pay out one burst at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "game/weapons/ui/weapon_cooldown_shower.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"
#include "toolkit/navigation/panel_view.h"
#include "toolkit/utils/kes_log.h"

class ComboController;
class MovingCoinAnimator;
class WeaponUIController;

struct InGamePanelDefinition {
    Text* levelText = nullptr;
    Text* killCount = nullptr;
    WeaponUIController* weaponUIController = nullptr;  // rebuilt on opening
    GameObject* weaponScrollView = nullptr;            // shown on opening
    WeaponCooldownShower* cooldownShower = nullptr;
    MovingCoinAnimator* movingCoinAnimator = nullptr;
    ComboController* comboController = nullptr;
};

class InGamePanel : public PanelView {
public:
    using Definition = InGamePanelDefinition;
    InGamePanel() = default;
    explicit InGamePanel(const Definition& d) { SetSceneReferences(d); }
    void SetSceneReferences(const Definition& d);

    static constexpr int32_t CoinsPerKill = 5;

    void Open(std::shared_ptr<PanelParams> params) override;
    void Close() override;

    void UpdateKillCount(int count);
    // A character was knocked out at this world position.
    void OnMoneyEarned(const Vector3& position);

    int KillCount() const { return _kills; }
    int MoneyEarnedCount() const { return _moneyEarned; }
    size_t QueuedRewards() const { return _moneyPosQueue.size(); }
    bool MoneyAnimsPlaying() const { return _moneyAnimsPlaying; }

    Event<int> KillCountChanged;
    Event<Vector3> MoneyEarned;

    // The weapon bar's cooldown indicator; the held weapon finds and fills it.
    ObjectPtr<WeaponCooldownShower> CooldownShower;

private:
    KesLog _log{"InGamePanel", DebugLevels::Info};
    ObjectPtr<Text> _levelText;
    ObjectPtr<Text> _killCount;
    ObjectPtr<WeaponUIController> _weaponUIController;
    ObjectPtr<GameObject> _weaponScrollView;
    ObjectPtr<MovingCoinAnimator> _movingCoinAnimator;
    ObjectPtr<ComboController> _comboController;
    ObjectPtr<Camera> _mainCamera;
    std::deque<Vector3> _moneyPosQueue;
    bool _moneyAnimsPlaying = false;
    // The flight in the air: its number (callbacks of older flights are ignored) and whether it
    // has paid yet.
    uint64_t _flight = 0;
    bool _flightPaid = true;
    int _kills = 0;
    int _moneyEarned = 0;

    void InitializeElements();
    void PlayMoneyAnims(std::function<void()> onFirstCoinCollected,
                        std::function<void()> onLastCoinCollected);
    // Pays every kill that has not paid yet, without the flight, and forgets the queue.
    void SettleRewards();
    static void Credit(int32_t coins);
};
