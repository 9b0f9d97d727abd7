#include "game/screens/in_game_panel.h"

#include <string>

void InGamePanel::UpdateKillCount(int count) {
    _killCount = count;
    if (_log.Passes(DebugLevels::Debug)) _log.Debug("kills " + std::to_string(count), "UpdateKillCount");
    if (KillCountChanged.HasListeners()) KillCountChanged.Raise(count);
}

void InGamePanel::OnMoneyEarned(const Vector3& position) {
    ++_moneyEarned;
    if (MoneyEarned.HasListeners()) MoneyEarned.Raise(position);
}
