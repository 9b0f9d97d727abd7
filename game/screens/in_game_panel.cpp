/*
 * Runs the HUD of a level and pays for kills. OnMoneyEarned queues a position and PlayMoneyAnims
 * sends one coin burst at a time: its first landing credits the coins, its last starts the next
 * burst. Each burst has a number that its callbacks compare with _flight, so late ones do nothing.
 * Open and Close both call SettleRewards, which pays what is still owed and makes the running
 * burst stale.
 */
#include "game/screens/in_game_panel.h"

#include <string>

#include "data/player_data.h"
#include "data/stat_keys.h"
#include "data/stats/player_stats.h"
#include "game/screens/combo_controller.h"
#include "game/screens/moving_coin_animator.h"
#include "game/weapons/ui/weapon_ui_controller.h"
#include "platform/core/game_object.h"

void InGamePanel::SetSceneReferences(const Definition& d) {
    _levelText = d.levelText;
    _killCount = d.killCount;
    _weaponUIController = d.weaponUIController;
    _weaponScrollView = d.weaponScrollView;
    CooldownShower = d.cooldownShower;
    _movingCoinAnimator = d.movingCoinAnimator;
    _comboController = d.comboController;
}

void InGamePanel::Open(std::shared_ptr<PanelParams> params) {
    if (WeaponUIController* bar = _weaponUIController.Get()) bar->Initialize();
    SettleRewards();
    InitializeElements();
    PanelView::Open(std::move(params));
    _mainCamera = Camera::Main();
    if (ComboController* combo = _comboController.Get()) combo->ResetCombo();
    // Also raises KillCountChanged with 0, so listeners start over with the panel.
    UpdateKillCount(0);
}

void InGamePanel::Close() {
    SettleRewards();
    ContentBase::Close();
    OnClosed();
}

void InGamePanel::InitializeElements() {
    if (Text* level = _levelText.Get())
        level->SetText("LEVEL " + std::to_string(PlayerData::Instance().PlayerLevel()));
    if (GameObject* scroll = _weaponScrollView.Get()) scroll->SetActive(true);
}

void InGamePanel::UpdateKillCount(int count) {
    _kills = count;
    if (Text* text = _killCount.Get()) text->SetText(std::to_string(count));
    if (_log.Passes(DebugLevels::Debug)) _log.Debug("kills " + std::to_string(count), "UpdateKillCount");
    if (KillCountChanged.HasListeners()) KillCountChanged.Raise(count);
}

void InGamePanel::OnMoneyEarned(const Vector3& position) {
    ++_moneyEarned;
    if (ComboController* combo = _comboController.Get()) combo->OnKill();
    _moneyPosQueue.push_back(position);
    // While a burst runs the kill only waits in the queue; the burst's last coin picks it up.
    if (!_moneyAnimsPlaying) PlayMoneyAnims(nullptr, nullptr);
    if (MoneyEarned.HasListeners()) MoneyEarned.Raise(position);
}

void InGamePanel::PlayMoneyAnims(std::function<void()> onFirstCoinCollected,
                                 std::function<void()> onLastCoinCollected) {
    if (_moneyPosQueue.empty()) {
        _moneyAnimsPlaying = false;
        return;
    }
    _moneyAnimsPlaying = true;
    const Vector3 position = _moneyPosQueue.front();
    _moneyPosQueue.pop_front();
    const uint64_t flight = ++_flight;
    // From here until the credit this kill is owed; it has left the queue, so SettleRewards knows
    // of it only through this flag.
    _flightPaid = false;
    MovingCoinAnimator* animator = _movingCoinAnimator.Get();
    if (!animator) {
        // Nothing to show the reward with: it is paid at once.
        Credit(CoinsPerKill);
        _flightPaid = true;
        if (onFirstCoinCollected) onFirstCoinCollected();
        if (onLastCoinCollected) onLastCoinCollected();
        // Pays the kills still waiting in turn; the call that finds the queue empty clears the
        // playing flag.
        PlayMoneyAnims(nullptr, nullptr);
        return;
    }
    // Coins spring from the animator's place, so it is moved over the kill; without a camera they
    // start where it stands.
    if (Camera* camera = _mainCamera.Get()) {
        const Vector3 screen = camera->WorldToScreenPoint(position);
        animator->transform().SetPosition({screen.x, screen.y, 0});
    }
    ObjectPtr<InGamePanel> self(this);
    animator->MoveFast(
        [self, flight, first = std::move(onFirstCoinCollected)] {
            InGamePanel* panel = self.Get();
            if (!panel || panel->_flight != flight) return;
            Credit(CoinsPerKill);
            panel->_flightPaid = true;
            if (first) first();
        },
        [self, flight, last = std::move(onLastCoinCollected)] {
            InGamePanel* panel = self.Get();
            if (!panel || panel->_flight != flight) return;
            panel->PlayMoneyAnims(nullptr, nullptr);
            if (last) last();
        });
}

// A flight cut short by the panel closing, and the kills still waiting for theirs, would
// otherwise never pay.
void InGamePanel::SettleRewards() {
    // Two kills queued and one in the air unpaid make 2 * 5 + 5 = 15 coins; once the first coin
    // has landed, 10.
    int32_t owed = static_cast<int32_t>(_moneyPosQueue.size()) * CoinsPerKill;
    if (!_flightPaid) owed += CoinsPerKill;
    _moneyPosQueue.clear();
    _flightPaid = true;
    ++_flight;  // callbacks of the flight in the air are stale now
    _moneyAnimsPlaying = false;
    // Credited after the state is cleared, so a call back into the panel finds nothing to pay
    // twice.
    if (owed > 0) Credit(owed);
}

// Scenes without a stat store (the playgrounds) show the panel without paying.
void InGamePanel::Credit(int32_t coins) {
    if (!PlayerStats::HasStat(StatKeys::CurrencyAmount)) return;
    PlayerData::Instance().AddCurrency(coins);
}
