// Sound effects by name: played through SDL2_mixer in the player, and with no device at all
// headless and in tests, where the requests are only recorded. A request waits in a queue until
// the end of the frame's render stage, so a sound asked for many times in one frame (a burst
// of coins) plays once. Volume starts from "audio.volume" (0..1) and mute from "audio.mute";
// the player's mute key toggles it.
//
// The project's sounds (assets/sounds/NAME.wav, made by scripts/make-sounds), by the names the
// game plays them with:
//   "explosion_bazooka", "explosion_katana", "explosion_dynamite", "explosion_grenade",
//   "explosion_molotov", "explosion_baseball_bat"   a weapon's blast, one per weapon kind
//   "coin"             a flying coin lands in the balance
//   "purchase"         a weapon is bought
//   "level_complete"   the level is won
//   "click"            a button is pressed
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/input.h"

namespace SoundNames {
inline constexpr const char* kCoin = "coin";
inline constexpr const char* kPurchase = "purchase";
inline constexpr const char* kLevelComplete = "level_complete";
inline constexpr const char* kClick = "click";
// A weapon kind's blast: "explosion_" and the kind in lower case with underscores
// ("bazooka", "katana", "dynamite", "grenade", "molotov", "baseball_bat").
std::string Explosion(std::string_view weaponKind);
}  // namespace SoundNames

enum class AudioBackendKind { None, Mixer };

struct AudioDefinition {
    // Mixer opens the default audio device; when it cannot, the system logs a warning and
    // carries on with None.
    AudioBackendKind backend = AudioBackendKind::None;
    std::string soundsFolder{};       // empty takes assets/sounds
    KeyCode muteKey = KeyCode::None;  // toggles mute when it goes down
};

class AudioBackend;

class AudioSystem {
public:
    // Made on the current engine, whose render stage hands the queue over until destroyed.
    explicit AudioSystem(const AudioDefinition& definition = {});
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The live audio system, or null.
    static AudioSystem* Current() { return s_current; }
    AudioBackendKind Backend() const { return _kind; }

    // Queued for the end of this frame; a name without a sound file is logged once.
    void Play(std::string_view name);
    bool HasSound(std::string_view name) const;

    float Volume() const { return _volume; }
    void SetVolume(float volume);  // clamped to 0..1; also sets "audio.volume"
    bool Muted() const { return _muted; }
    void SetMuted(bool muted);  // also sets "audio.mute"; a mute silences what is playing

    // Asked for this frame and not yet handed over.
    const std::vector<std::string>& Queued() const { return _queue; }
    // The last sounds handed to the backend, oldest first (muted or silent requests are not).
    static constexpr size_t kPlayedKept = 256;
    const std::vector<std::string>& Played() const { return _played; }
    // Sounds the device is playing now; 0 without one.
    int ChannelsPlaying() const;

private:
    static inline AudioSystem* s_current = nullptr;
    AudioBackendKind _kind;
    std::unique_ptr<AudioBackend> _backend;
    KeyCode _muteKey;
    float _volume = 1;
    bool _muted = false;
    std::vector<std::string> _queue, _played, _unknown;
    size_t _stage = 0;

    void Flush();
};

// The game's way to play a sound: through the live audio system, or nothing without one.
namespace Audio {
void Play(std::string_view name);
}  // namespace Audio
