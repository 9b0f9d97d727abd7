// The options of the in-game debug panel: the player's level and coins, the GM player id, the
// A/B test assignment (changed and sent), clearing every preference, and two test analytics
// events. One instance, registered with the debug panel by a start-up hook.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/event.h"
#include "platform/render/debug_panel.h"
#include "toolkit/utils/kes_log.h"

class DebugOptions {
public:
    static constexpr const char* ContainerName = "DebugOptions";

    static DebugOptions& Current();
    // Registers Current with the debug panel's options registry; later calls do nothing.
    static void OnStartup();
    // The registered options (made on first use).
    static const std::shared_ptr<DebugOptionContainer>& Container();

    // (the options object, property name).
    Event<DebugOptions&, const std::string&> PropertyChanged;
    // The plain property-changed notification: the property name.
    Event<const std::string&> NotifyPropertyChanged;
    // The setters below do not call it.
    void OnPropertyChanged(const std::string& propertyName);

    // The player data's level and coins; 0 (and changes ignored) while the stat store is not
    // loaded, so the panel works in any scene.
    int32_t Level() const;
    void SetLevel(int32_t level);
    int32_t Currency() const;
    void SetCurrency(int32_t currency);
    // "Not Initialized yet." until the GM client has a player id, then "123456 (Gm)".
    std::string PlayerId() const;
    // The GM configuration's A/B assignment, in memory; 0 (changes ignored) before the GM
    // client has a configuration.
    int32_t AbTestId() const;
    void SetAbTestId(int32_t id);
    int32_t AbTestGroup() const;
    void SetAbTestGroup(int32_t group);

    // Send the assignment (the current one, or 0 and 0); when the backend accepts it, every
    // preference is deleted and the application quits. A refusal changes nothing.
    void UpdateAbTest();
    void ClearAbTest();
    void SendStringAndIntParameter();
    void SendOnlyStringParameter();
    // Deletes every preference and quits; what the quit itself stores is deleted too, so the
    // next start is a fresh installation.
    void ClearPreferences();

    static KesLog& Log();

private:
    DebugOptions() = default;
    static void SendAbTest(int32_t abTestId, int32_t abTestGroup, const char* caller);
    static void DeletePreferencesAndQuit();
};
