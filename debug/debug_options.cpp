/*
 * Fills the debug panel with options that read and change player progress, the A/B test assignment
 * and the stored preferences, and that send sample analytics events. OnStartup registers one
 * container whose entries are small callbacks; each looks up the single DebugOptions object when
 * it is used and calls a member on it. The panel may be opened before the stats or the GM client
 * are ready, so the getters fall back to placeholder values and the setters do nothing until then.
 */
#include "debug/debug_options.h"

#include <fmt/format.h>

#include "data/player_data.h"
#include "data/stat_keys.h"
#include "data/stats/player_stats.h"
#include "platform/device/app.h"
#include "platform/storage/prefs.h"
#include "toolkit/analytics/kes_analytics_controller.h"
#include "toolkit/gm/kes_gm.h"

namespace {

// One key stands for the whole set: HasStat is false until PlayerStats has been given its
// dictionary, so the Level and Currency options can be shown earlier without raising an error.
bool StatsLoaded() { return PlayerStats::HasStat(StatKeys::PlayerLevel); }

// Adapts a member setter to the panel's variant value. A value holding something other than an int
// is ignored, not converted.
std::function<void(const DebugValue&)> IntSetter(void (DebugOptions::*set)(int32_t)) {
    return [set](const DebugValue& value) {
        if (const int* i = std::get_if<int>(&value)) (DebugOptions::Current().*set)(*i);
    };
}

std::function<DebugValue()> IntGetter(int32_t (DebugOptions::*get)() const) {
    return [get] { return DebugValue((DebugOptions::Current().*get)()); };
}

// Captures only the member pointer; the object is fetched when the action runs.
std::function<void()> Action(void (DebugOptions::*action)()) {
    return [action] { (DebugOptions::Current().*action)(); };
}

}  // namespace

DebugOptions& DebugOptions::Current() {
    static DebugOptions options;
    return options;
}

KesLog& DebugOptions::Log() {
    static KesLog log("DebugOptions", DebugLevels::Debug);
    return log;
}

// The lambda runs once, on the first call, so every caller shares the same container and the
// options are not added twice.
const std::shared_ptr<DebugOptionContainer>& DebugOptions::Container() {
    static const std::shared_ptr<DebugOptionContainer> container = [] {
        auto c = std::make_shared<DebugOptionContainer>(ContainerName);
        c->AddProperty("GamePlay", "Level", IntGetter(&DebugOptions::Level),
                       IntSetter(&DebugOptions::SetLevel));
        c->AddProperty("GamePlay", "Currency", IntGetter(&DebugOptions::Currency),
                       IntSetter(&DebugOptions::SetCurrency));
        // Given a getter only, as the id is not something the panel can set.
        c->AddProperty("GamePlay", "PlayerId", [] { return DebugValue(Current().PlayerId()); });
        c->AddProperty("AbTest", "ABTestId", IntGetter(&DebugOptions::AbTestId),
                       IntSetter(&DebugOptions::SetAbTestId), 4);
        c->AddProperty("AbTest", "ABTestGroup", IntGetter(&DebugOptions::AbTestGroup),
                       IntSetter(&DebugOptions::SetAbTestGroup), 5);
        c->AddAction("AbTest", "Update AbTest", Action(&DebugOptions::UpdateAbTest), 6);
        c->AddAction("AbTest", "Clear AbTest", Action(&DebugOptions::ClearAbTest), 7);
        c->AddAction("AnalyticsTest", "SendStringAndIntParameter",
                     Action(&DebugOptions::SendStringAndIntParameter));
        c->AddAction("AnalyticsTest", "SendOnlyStringParameter",
                     Action(&DebugOptions::SendOnlyStringParameter));
        c->AddAction(kDebugDefaultCategory, "ClearPreferences", Action(&DebugOptions::ClearPreferences));
        return c;
    }();
    return container;
}

void DebugOptions::OnStartup() { DebugPanel::AddOptionContainer(Container()); }

// Raises two events for one change: the first also passes this object, the second just the
// property name. Each is raised only when it has listeners.
void DebugOptions::OnPropertyChanged(const std::string& propertyName) {
    if (PropertyChanged.HasListeners()) PropertyChanged.Raise(*this, propertyName);
    if (NotifyPropertyChanged.HasListeners()) NotifyPropertyChanged.Raise(propertyName);
}

int32_t DebugOptions::Level() const { return StatsLoaded() ? PlayerData::Instance().PlayerLevel() : 0; }

void DebugOptions::SetLevel(int32_t level) {
    if (StatsLoaded()) PlayerData::Instance().SetPlayerLevel(level);
}

int32_t DebugOptions::Currency() const { return StatsLoaded() ? PlayerData::Instance().CurrencyAmount() : 0; }

void DebugOptions::SetCurrency(int32_t currency) {
    if (StatsLoaded()) PlayerData::Instance().SetCurrencyAmount(currency);
}

// An id of 0 means none has been assigned yet; an id of 42 reads "42 (Gm)".
std::string DebugOptions::PlayerId() const {
    const int64_t id = KesGm::PlayerId();
    return id == 0 ? "Not Initialized yet." : fmt::format("{} (Gm)", id);
}

// Config() is null until there is a configuration; the getter then shows 0 and the matching setter
// drops the value.
int32_t DebugOptions::AbTestId() const { return KesGm::Config() ? KesGm::Config()->AbTestId() : 0; }

void DebugOptions::SetAbTestId(int32_t id) {
    if (KesGmConfig* config = KesGm::Config()) config->SetAbTestId(id);
}

int32_t DebugOptions::AbTestGroup() const { return KesGm::Config() ? KesGm::Config()->AbTestGroup() : 0; }

void DebugOptions::SetAbTestGroup(int32_t group) {
    if (KesGmConfig* config = KesGm::Config()) config->SetAbTestGroup(group);
}

// Sends the pair now held in the config, so edit the id and group options first. Without a config
// both read 0, the same pair ClearAbTest sends.
void DebugOptions::UpdateAbTest() { SendAbTest(AbTestId(), AbTestGroup(), "UpdateAbTest"); }

void DebugOptions::ClearAbTest() { SendAbTest(0, 0, "ClearAbTest"); }

// Shared by the update and clear actions; `caller` only labels the log entry.
void DebugOptions::SendAbTest(int32_t abTestId, int32_t abTestGroup, const char* caller) {
    KesGmReporting* reporting = KesGm::Reporting();
    if (!reporting) {
        Log().Error("The GM client has not started; nothing is sent", caller);
        return;
    }
    // Local data is wiped only after a reported success, so a failed request leaves the
    // preferences and the running session as they were.
    reporting->UpdateAbTestAttributes(abTestId, abTestGroup, [](bool success) {
        if (success) DeletePreferencesAndQuit();
    });
}

// Mixes a text and an integer parameter in one event; the action below sends text alone.
void DebugOptions::SendStringAndIntParameter() {
    KesAnalyticsController::Report(
        "Test Event 1", std::nullopt,
        AnalyticsParameters{{"TestKey1", std::string("TestValue1")}, {"TestKey2", 33}});
}

void DebugOptions::SendOnlyStringParameter() {
    KesAnalyticsController::Report("Test Event 2", std::nullopt,
                                   AnalyticsParameters{{"TestKey1", std::string("TestValue1")},
                                                       {"TestKey2", std::string("TestValue2")}});
}

void DebugOptions::ClearPreferences() { DeletePreferencesAndQuit(); }

// Removes the whole preference store, not just the stats. The stats in memory keep their values,
// so the application quits and the next start seeds the defaults afresh.
void DebugOptions::DeletePreferencesAndQuit() {
    Prefs::DeleteAll();
    Application::Quit();
    // The quit moment stores its last state (changed stats, the last-active time); deleting
    // again keeps the store as empty as the tester asked for.
    Prefs::DeleteAll();
}
