/*
 * Loads the player's stats from the encrypted store at boot and writes changed ones back at
 * intervals. Initialize keeps a pointer to the caller's dictionary, which must outlive all use of
 * it, and walks its keys: a stored value replaces the default, a missing one is written out from
 * the default. Only then does the save routine start. Each pass looks for dirty stats, writes them
 * in one transaction and clears their flags after the commit. The type a stat reports decides how
 * it is read and written in both directions.
 */
#include "data/stats/player_stats.h"

#include <fmt/format.h>

#include <algorithm>
#include <locale>
#include <optional>
#include <utility>
#include <vector>

#include "data/stats/bool_stat.h"
#include "data/stats/date_stat.h"
#include "data/stats/player_stats_saver.h"
#include "data/stats/string_stat.h"
#include "platform/storage/obscured_prefs.h"
#include "platform/storage/prefs.h"
#include "toolkit/coroutines/coroutine_controller.h"

namespace {

// Lists and dictionaries are matched by name because their full type varies with the element type.
// Object stats report IObservableModel whatever model they hold, so an exact comparison finds
// them.
bool IsJsonBacked(const StatType& type) {
    return type.NameContains("ObservableList") || type.NameContains("ObservableDict") ||
           type == StatType::Of<IObservableModel>();
}

std::string Text(int32_t v) { return std::to_string(v); }
std::string Text(int64_t v) { return std::to_string(v); }
// fmt gives the shortest text that reads back as the same float: 0.1f becomes "0.1", where
// std::to_string would give "0.100000".
std::string Text(float v) { return fmt::format("{}", v); }
std::string Text(bool v) { return v ? "true" : "false"; }

// The "G" form of the date, or nothing when the ticks are not a date.
std::optional<std::string> DateText(int64_t ticks) {
    try {
        return DateTime(ticks).ToString();
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

void LogUnformattableDate(const std::string& key) {
    PlayerStats::Log().Warning(
        key +
        " can not be represented as string with current language info. Culture: " + std::locale().name());
}

// Notes which key failed authentication while the store loads, so the log can say the default
// was used; unsubscribes however the load ends.
class TamperWatch {
public:
    TamperWatch()
        : _subscription(
              ObscuredPrefs::DataTampered.Subscribe([this](const std::string& key) { _key = key; })) {}
    ~TamperWatch() { ObscuredPrefs::DataTampered.Unsubscribe(_subscription); }
    // The handler captures this object's address and the destructor ends its subscription, so a
    // copy would unsubscribe a second time.
    TamperWatch(const TamperWatch&) = delete;
    TamperWatch& operator=(const TamperWatch&) = delete;
    // Whether the key failed since the last call.
    bool Failed(const std::string& key) { return std::exchange(_key, std::string()) == key; }

private:
    // Holds just the latest failing key. Failed empties it even when asked about another key, so
    // ask right after the lookup of the key in question.
    std::string _key;
    // Declared after _key, so the key string exists before the handler can write to it.
    EventSubscription _subscription;
};

}  // namespace

KesLog& PlayerStats::Log() {
    static KesLog log("PlayerStats", DebugLevels::Info);
    return log;
}

StatDictionary& PlayerStats::Stats() {
    if (!s_stats) throw std::logic_error("PlayerStats is used before Initialize");
    return *s_stats;
}

// Answers false before Initialize, where Stats() would throw.
bool PlayerStats::HasStat(const std::string& statKey) { return s_stats && s_stats->ContainsKey(statKey); }

void PlayerStats::Initialize(StatDictionary& stats) {
    // Set before the loop, since loading and saving a single stat both go through Stats().
    s_stats = &stats;
    TamperWatch tamper;
    // Goes by index and copies the key because loading replaces entries during the walk; this
    // relies on Replace leaving the order and count alone.
    for (size_t i = 0; i < stats.Count(); ++i) {
        const std::string key = stats.KeyAt(i);
        if (ObscuredPrefs::HasKey(key)) {
            PopulateFromPreferences(key);
            continue;
        }
        if (tamper.Failed(key))
            Log().Warning("Stored value of " + key + " failed authentication; the default is used",
                          "Initialize");
        // Stores the default, so the next start finds the key.
        SaveToPreferences(key, stats.At(key).GetStatType());
    }
    StartSaves();
}

void PlayerStats::StartSaves() {
    // The scheduler refuses a second save routine under the same key and logs it.
    CoroutineController::StartCoroutine(
        SavePlayerStatsCoroutine(SaveIntervalSeconds).Named("PlayerStats", "SavePlayerStatsCoroutine"), false,
        {});
    // The flag keeps a repeated Initialize from calling Ensure again. It is set afterwards, so an
    // Ensure that throws is tried again next time.
    if (!s_savesStarted) {
        PlayerStatsSaver::Ensure();
        s_savesStarted = true;
    }
}

// T selects the store's getter. A type without a branch still compiles and throws InvalidCastError
// when called.
template <typename T>
T PlayerStats::LoadValueFromPreferences(const std::string& statKey, const T& fallback) {
    if constexpr (std::is_same_v<T, int32_t>)
        return ObscuredPrefs::GetInt(statKey, fallback);
    else if constexpr (std::is_same_v<T, float>)
        return ObscuredPrefs::GetFloat(statKey, fallback);
    else if constexpr (std::is_same_v<T, std::string>)
        return ObscuredPrefs::GetString(statKey, fallback);
    else if constexpr (std::is_same_v<T, bool>)
        return ObscuredPrefs::GetBool(statKey, fallback);
    else if constexpr (std::is_same_v<T, int64_t>)
        return ObscuredPrefs::GetLong(statKey, fallback);
    else
        throw InvalidCastError();
}

// Plain kinds get a new stat object, so Changed handlers on the default stat are not carried over.
// JSON-backed stats stay the same object but get a new container or model, so references to the
// earlier one must not be kept.
void PlayerStats::PopulateFromPreferences(const std::string& statKey) {
    StatDictionary& stats = Stats();
    // Replace gives up this object, so everything needed from it is read before that call.
    BaseStat& old = stats.At(statKey);
    const StatType& type = old.GetStatType();
    const bool debug = Log().Passes(DebugLevels::Debug);
    if (debug) Log().Debug("Populating " + statKey);
    auto loaded = [&](const std::string& value, const char* keyWord = "Key") {
        if (debug)
            Log().Debug("Value " + value + " with " + keyWord + " " + statKey + " Loaded",
                        "PopulateFromPreferences");
    };

    if (type == StatType::Of<int32_t>()) {
        auto& stat = Cast<IntStat>(statKey);
        const int32_t v = LoadValueFromPreferences<int32_t>(statKey, stat.Current());
        // The bounds come from the default stat and only the value from the store, so bounds
        // changed in the program apply to existing players.
        stats.Replace(statKey, std::make_unique<IntStat>(stat.Min(), stat.Max(), v));
        loaded(Text(v));
    } else if (type == StatType::Of<float>()) {
        auto& stat = Cast<FloatStat>(statKey);
        const float v = LoadValueFromPreferences<float>(statKey, stat.Current());
        stats.Replace(statKey, std::make_unique<FloatStat>(stat.Min(), stat.Max(), v));
        loaded(Text(v));
    } else if (type == StatType::Of<std::string>()) {
        const std::string v = LoadValueFromPreferences<std::string>(statKey, old.Get<std::string>());
        stats.Replace(statKey, std::make_unique<StringStat>(v));
        loaded(v);
    } else if (IsJsonBacked(type)) {
        auto* stat = dynamic_cast<StringStat*>(&old);
        if (!stat) throw InvalidCastError();
        const std::string v = LoadValueFromPreferences<std::string>(statKey, stat->Current());
        // On failure the stat is untouched. A bare array such as [1,2], accepted as a list's
        // default, is refused here because Reconstruct expects the object form with "_list".
        if (!stat->Reconstruct(v)) {
            // A stored text that does not read back must not stop every start: keep the default.
            Log().Error("Stored value of " + statKey + " is not a " + type.Name() + "; the default is used",
                        "PopulateFromPreferences");
            // Overwrites the unreadable text, so the next start loads normally.
            SaveToPreferences(statKey, type);
            return;
        }
        loaded(v);
    } else if (type == StatType::Of<bool>()) {
        const bool v = LoadValueFromPreferences<bool>(statKey, old.Get<bool>());
        stats.Replace(statKey, std::make_unique<BoolStat>(v));
        loaded(Text(v));
    } else if (type == StatType::Of<int64_t>()) {
        auto& stat = Cast<LongStat>(statKey);
        const int64_t v = LoadValueFromPreferences<int64_t>(statKey, stat.Current());
        stats.Replace(statKey, std::make_unique<LongStat>(stat.Min(), stat.Max(), v));
        loaded(Text(v), "key");
    } else if (type == StatType::Of<DateTime>()) {
        const int64_t ticks = ObscuredPrefs::GetLong(statKey, old.Get<DateTime>().Ticks());
        // DateStat keeps the ticks as given and clamps on reading. A stored value one below
        // MinTicks gets the warning here, reads as MinTicks and is later saved as MinTicks.
        stats.Replace(statKey, std::make_unique<DateStat>(ticks));
        if (auto text = DateText(ticks))
            loaded(*text, "key");
        else
            LogUnformattableDate(statKey);
    } else {
        // An unsupported type in the defaults ends Initialize before the saves start.
        throw InvalidCastError("Wrong Type " + type.Name() + " in default player data dictionary ");
    }
}

// Leaves the dirty flag alone; SaveDirtyStats clears it after the commit. Get checks the type
// again, so a plain type that is not the stat's own throws InvalidCastError.
void PlayerStats::SaveToPreferences(const std::string& statKey, const StatType& type) {
    BaseStat& stat = Stats().At(statKey);
    const bool debug = Log().Passes(DebugLevels::Debug);
    auto saved = [&](const std::string& value) {
        if (debug) Log().Debug("Value " + value + " with Key " + statKey + " Saved", "SaveToPreferences");
    };

    if (type == StatType::Of<int32_t>()) {
        const int32_t v = stat.Get<int32_t>();
        ObscuredPrefs::SetInt(statKey, v);
        saved(Text(v));
    } else if (type == StatType::Of<float>()) {
        const float v = stat.Get<float>();
        ObscuredPrefs::SetFloat(statKey, v);
        saved(Text(v));
    } else if (type == StatType::Of<std::string>()) {
        const std::string v = stat.Get<std::string>();
        ObscuredPrefs::SetString(statKey, v);
        saved(v);
    } else if (IsJsonBacked(type)) {
        // Takes the text directly, as Get<std::string> would fail the type check of a list,
        // dictionary or model stat.
        if (auto* text = dynamic_cast<StringStat*>(&stat)) ObscuredPrefs::SetString(statKey, text->Current());
    } else if (type == StatType::Of<bool>()) {
        const bool v = stat.Get<bool>();
        ObscuredPrefs::SetBool(statKey, v);
        saved(Text(v));
    } else if (type == StatType::Of<int64_t>()) {
        const int64_t v = stat.Get<int64_t>();
        ObscuredPrefs::SetLong(statKey, v);
        saved(Text(v));
    } else if (stat.GetStatType() == StatType::Of<DateTime>()) {
        const int64_t ticks = stat.Get<DateTime>().Ticks();
        ObscuredPrefs::SetLong(statKey, ticks);
        if (auto text = DateText(ticks))
            saved(*text);
        else
            LogUnformattableDate(statKey);
    } else {
        throw InvalidCastError();
    }
}

void PlayerStats::SaveDirtyStats() {
    if (!s_stats) return;
    auto dirty = [](const auto& entry) { return entry.second->IsDirty(); };
    // With nothing dirty no transaction is opened and Saving stays silent, but Saved is still
    // raised, so its listeners hear of idle passes too.
    if (std::none_of(s_stats->begin(), s_stats->end(), dirty)) {
        if (Saved.HasListeners()) Saved.Raise();
        return;
    }
    // Points into the dictionary, so its entries must stay in place until the flags are cleared
    // below.
    std::vector<std::pair<const std::string*, BaseStat*>> saved;
    // One commit per pass: a purchase changes several stats, and a kill between two of their
    // writes must not leave the coins spent without the weapon.
    Prefs::Transaction([&] {
        for (const auto& [key, stat] : *s_stats) {
            if (!stat->IsDirty()) continue;
            SaveToPreferences(key, stat->GetStatType());
            saved.emplace_back(&key, stat.get());
        }
        // Raised inside the transaction, so what handlers write to the store joins the same
        // commit.
        if (Saving.HasListeners()) Saving.Raise();
    });
    // Clean only once the pass is committed: a failed pass leaves every stat of it dirty.
    for (auto [key, stat] : saved) {
        stat->SetIsDirty(false);
        if (Log().Passes(DebugLevels::Debug))
            Log().Debug(" " + *key + " stat saved as " + stat->GetStatType().Name(), "SaveTimerCoroutine");
    }
    if (Saved.HasListeners()) Saved.Raise();
}

// Handles PrefsError only; other exceptions reach the caller. When Flush throws, SaveDirtyStats is
// skipped and the stats stay dirty for the next attempt.
void PlayerStats::SaveWithoutThrowing(const char* moment, bool sync) {
    try {
        // Writes the store kept in memory (a full disk) go first, when there is space again.
        Prefs::Flush();
        SaveDirtyStats();
        if (sync) ObscuredPrefs::Save();
    } catch (const PrefsError& e) {
        Log().Error(std::string("Stats could not be saved, kept for the next save: ") + e.what(), moment);
    }
}

// Saves first and then waits, so with waitTime 5 passes begin at about 0, 5 and 10 seconds, plus
// the time spent saving. A store error is logged inside the call and does not end the loop.
Routine PlayerStats::SavePlayerStatsCoroutine(int waitTime) {
    for (;;) {
        SaveWithoutThrowing("SaveTimerCoroutine");
        co_yield WaitForSecondsRealtime{static_cast<float>(waitTime)};
    }
}
