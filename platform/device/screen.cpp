// Screen state: recorded values win over the settings they start from.
#include "platform/device/screen.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/core/log.h"
#include "platform/core/settings.h"

namespace {
// An empty optional means nothing was recorded and the getter falls back to its setting; a
// recorded false or 0 still counts as a value.
struct State {
    std::optional<int> width;
    std::optional<int> height;
    std::optional<bool> fullScreen;
    std::optional<int> vSyncCount;
};

State& Current() {
    static State state;
    return state;
}
}  // namespace

// Settings are read only when nothing is recorded, so a recorded size survives a bad setting.
int Screen::Width() {
    const State& s = Current();
    return s.width ? *s.width : Settings::GetInt("screen.width", 540);
}

int Screen::Height() {
    const State& s = Current();
    return s.height ? *s.height : Settings::GetInt("screen.height", 960);
}

float Screen::Dpi() { return Settings::GetFloat("screen.dpi", 160.0f); }

bool Screen::FullScreen() {
    const State& s = Current();
    return s.fullScreen ? *s.fullScreen : Settings::GetBool("screen.fullScreen", false);
}

void Screen::SetResolution(int width, int height, bool fullScreen) {
    if (width <= 0 || height <= 0) {
        Log::Warning("Screen.SetResolution refused " + std::to_string(width) + "x" + std::to_string(height) +
                     ": sizes must be positive");
        return;
    }
    // Compared through the getters before anything is recorded, so a first call is measured
    // against the settings: with the defaults, 540x960 raises nothing. A change of full screen
    // alone raises nothing either.
    bool changed = width != Width() || height != Height();
    State& s = Current();
    s.width = width;
    s.height = height;
    s.fullScreen = fullScreen;
    // Raised after the values are stored, so a listener that reads Width or Height sees the new
    // size.
    if (changed && ResolutionChanged.HasListeners()) ResolutionChanged.Raise(width, height);
}

int Screen::VSyncCount() {
    const State& s = Current();
    // The setting gets the same limits as SetVSyncCount: 9 reads as 4, -1 as 0.
    return s.vSyncCount ? *s.vSyncCount : std::clamp(Settings::GetInt("screen.vSyncCount", 1), 0, 4);
}

void Screen::SetVSyncCount(int count) { Current().vSyncCount = std::clamp(count, 0, 4); }

void Screen::Reset() {
    Current() = State{};
    ResolutionChanged.Clear();
}
