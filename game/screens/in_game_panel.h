// The in-game panel as the field sees it: it is told the kill count and where money was earned.
// Showing the count, the combo and the coin reward is the panel's own business.
#pragma once

#include "game/weapons/ui/weapon_cooldown_shower.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "toolkit/navigation/panel_view.h"
#include "toolkit/utils/kes_log.h"

class InGamePanel : public PanelView {
public:
    void UpdateKillCount(int count);
    // A character was knocked out at this world position.
    void OnMoneyEarned(const Vector3& position);

    int KillCount() const { return _killCount; }
    int MoneyEarnedCount() const { return _moneyEarned; }

    Event<int> KillCountChanged;
    Event<Vector3> MoneyEarned;

    // The weapon bar's cooldown indicator; the held weapon finds and fills it.
    ObjectPtr<WeaponCooldownShower> CooldownShower;

private:
    KesLog _log{"InGamePanel", DebugLevels::Info};
    int _killCount = 0;
    int _moneyEarned = 0;
};
