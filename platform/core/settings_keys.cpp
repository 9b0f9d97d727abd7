// The settings keys the shipped code reads, of every layer, in one list: a key missing here draws
// an "unknown setting" warning when a file or the command line gives it. Add a key beside the
// code that starts reading it (or declare it there with Settings::DeclareKey).
#include "platform/core/settings.h"

#include <cstdint>

// The largest window side in points: a picture the renderer draws and reads back (the biggest
// screens have 7680 pixels on a side).
constexpr int64_t kMaxScreenPoints = 8192;

// Builds the table on the first call and hands the same one out afterwards. Being local to the
// function, it is ready even when another file's static initializer asks for a key, which a
// file-level vector could not promise because the order of initialization across files is
// unspecified. C++ also makes the first call complete the table before a second thread can see it.
// Declared starts from these entries and holds them in a map sorted by key, so their grouping by
// layer serves the reader only. A map has one place per key, so a key listed twice would lose one
// of its two rules.
const std::vector<Settings::KnownKey>& Settings::ShippedKeys() {
    // Each entry is key, description, rule, in that order. Without a rule the default applies: any
    // text, not required, so a reader that takes only certain words must reject the others itself
    // through ThrowMalformed. A default named in a description is just words: the value used is
    // the fallback the reading code passes, so change both together. Ranges include both ends:
    // screen.width takes 1 and 8192 but not 0 or 8193. Whole stores its bounds as doubles, exact
    // up to 2^53, far above the largest here, 4294967295 for game.seed. That bound exceeds a
    // 32-bit int, so such a key needs GetInt64 rather than GetInt.
    static const std::vector<KnownKey> keys = {
        // platform/device
        {"app.platform", "the platform to behave as: linux, android, ios, windows or osx (default: linux)"},
        {"app.version",
         "the application version reported to the backend, a number such as 1.2 (default: 1.0)"},
        {"app.bundleId", "the bundle id (default: com.kestro.ragdollblast)"},
        {"app.language", "the system language as an English name (default: from the locale)"},
        {"app.deviceModel", "the device model (default: the DMI product name, else PC)"},
        {"app.operatingSystem", "the operating system (default: the kernel's name and release)"},
        {"app.deviceId", "the device id (default: the one kept in the data folder's device-id file)"},
        {"app.openUrlCommand",
         "a program that opens accepted https addresses (default: the system's URL opener)"},
        {"app.machineId",
         "the machine id new device ids derive from; empty for none (default: /etc/machine-id)"},
        {"att.status", "the tracking status before any dialog (default: notDetermined)"},
        {"att.answer", "the dialog's own answer: allow, deny, restricted or none (default: none)"},
        {"att.answerDelay", "real seconds before that answer (default: 0)", Rule::Number(0, 3600)},
        {"screen.width", "window and screen width in points (default: 540)",
         Rule::Whole(1, kMaxScreenPoints)},
        {"screen.height", "window and screen height in points (default: 960)",
         Rule::Whole(1, kMaxScreenPoints)},
        {"screen.dpi", "screen dots per inch (default: 160)", Rule::Number(1, 2000)},
        {"screen.fullScreen", "a full-screen window (default: false)", Rule::Flag()},
        {"screen.vSyncCount", "vertical blanks per frame, 0 to 4 (default: 1)", Rule::Whole(0, 4)},
        // platform/audio
        {"audio.backend",
         "none (silent) or mixer (SDL2_mixer on the default device; headless it keeps the game's clock) "
         "(default: mixer in a window, none headless)"},
        {"audio.volume", "the sound effects' volume, 0 to 1 (default: 1)", Rule::Number(0, 1)},
        {"audio.musicVolume", "the music's volume, 0 to 1 (default: 0.5)", Rule::Number(0, 1)},
        {"audio.mute", "no sound at all; the player's M key toggles it (default: false)", Rule::Flag()},
        {"audio.trace", "a log line for every sound handed to the device, with its time (default: false)",
         Rule::Flag()},
        // platform/core, platform/render, platform/storage, platform/net
        {"assets.dir", "the assets folder (default: ../share/ragdoll-blast/assets from bin/)"},
        {"log.file", "a file every log line is appended to (default: none)"},
        {"render.msaa", "samples per pixel of the window's picture, 0 or 1 for none (default: 4)",
         Rule::Whole(0, 16)},
        {"render.shadowMapSize", "texels on a side of the shadow map, 0 for no shadows (default: 1024)",
         Rule::Whole(0, 8192)},
        {"render.font", "the UI font, a TrueType file (default: DejaVu Sans)"},
        {"render.boldFont", "the bold UI font (default: DejaVu Sans Bold)"},
        {"render.fallbackFont", "the font used when the UI font cannot be loaded (default: DejaVu Sans)"},
        {"render.fallbackBoldFont",
         "the bold font used when the bold UI font cannot be loaded (default: DejaVu Sans Bold)"},
        {"facebook.initFails", "the social SDK stand-in fails its initialization (default: false)",
         Rule::Flag()},
        {"data.dir", "the data folder (default: $XDG_DATA_HOME/ragdoll-blast)"},
        {"prefs.obscuredSalt", "the obscured store's salt, required", Rule::RequiredText()},
        {"http.caFile", "a CA bundle that verifies servers (default: the system's)"},
        {"http.maxResponseBytes", "the largest response body taken (default: 1048576)",
         Rule::Whole(0, int64_t{1} << 30)},
        // toolkit
        {"log.debugMode", "the toolkit's log lines; false silences them at every level (default: true)",
         Rule::Flag()},
        {"gm.url", "the GM backend's address, required (the shipped one: http://127.0.0.1:8765)",
         Rule::RequiredText()},
        {"gm.gameId", "the game's id at the GM backend, required", Rule::Whole(1, INT32_MAX, true)},
        {"gm.secretKey", "the game's secret key at the GM backend, required", Rule::RequiredText()},
        {"gm.reportTimeoutSeconds", "time-out of payment and performance reports (default: 60)",
         Rule::Whole(1, 3600)},
        {"gm.progressBatchBytes", "the largest progress batch body sent at once (default: 65536)",
         Rule::Whole(1, 16 << 20)},
        {"net.forceOffline", "report no network (default: false)", Rule::Flag()},
        {"net.offlineWhileExists", "report no network while this file exists (default: none)"},
        {"store.googlePlayHost", "the Android store's address"},
        {"store.appStoreHost", "the iOS store's address"},
        // game
        {"game.seed", "the game's random seed (default: the game picks one)", Rule::Whole(0, UINT32_MAX)},
        {"overlays.open", "the overlays playground opens consent, update, noInternet or loading at start"},
        {"overlays.debugPanel", "the overlays playground shows the debug panel at start (default: false)",
         Rule::Flag()},
        {"game.autoplayLevels", "levels the bot finger plays, -1 for no limit (default: 0, no bot)",
         Rule::Whole(-1, 1000000)},
        {"game.startLevel",
         "the player level to start at, replacing the stored one (default: the stored one)",
         Rule::Whole(1, INT32_MAX)},
        {"game.coins", "the coins to start with, replacing the stored balance (default: the stored one)",
         Rule::Whole(0, INT32_MAX)},
        {"game.openWeapons",
         "the owned weapons to start with, \"id:amount,...\" (-1 unlimited), replacing the stored ones"},
        {"game.open",
         "a screen the game opens once its first level plays: consent, update, victory or defeat (the "
         "level ends as won or lost) or debugPanel (default: none)"},
    };
    // The reference stays valid until static objects are destroyed at exit, and the vector is
    // const, so callers may keep it or pointers to its entries without copying. Keys added through
    // DeclareKey go into the Declared table and never appear here. A required entry is a promise
    // about startup: CheckValues reports a problem for it when no file, environment variable or
    // command line gives a value. For gm.gameId, a missing value and a value of 0 are both
    // problems, since its range starts at 1. Marking another key required therefore stops every
    // program that runs this check until its settings supply that key.
    return keys;
}
