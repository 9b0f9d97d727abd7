// Sound effects and a music loop by name: played through SDL2_mixer in the player, and with no
// device at all headless and in tests, where the requests are only recorded. An effect waits in
// a queue until the end of the frame's render stage, so a sound asked for many times in one frame
// (a burst of coins) plays once. The effects' volume is "audio.volume" (0..1), the music's
// "audio.musicVolume" (0..1); "audio.mute" and the player's mute key silence both.
//
// The project's sounds (assets/sounds/NAME.wav, made by scripts/make-sounds), by the names the
// game plays them with (game/sound/ decides when):
//   "shot_<kind>", "explosion_<kind>"   a weapon's shot and its blast, per weapon kind
//   "knockout"         a character leaves the field
//   "combo_2".."combo_8"  the combo's steps, rising (higher counts play the top step)
//   "coin"             a flying coin lands in the balance
//   "purchase"         a weapon is bought
//   "no_coins"         a price the balance cannot pay was tapped
//   "level_complete"   the level is won
//   "claim"            the reward is claimed
//   "click"            a button is pressed
//   "music_loop"       the music, looped (files named "music_*" are music)
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/input.h"

namespace SoundNames {
inline constexpr const char* kKnockOut = "knockout";
inline constexpr const char* kCoin = "coin";
inline constexpr const char* kPurchase = "purchase";
inline constexpr const char* kNoCoins = "no_coins";
inline constexpr const char* kLevelComplete = "level_complete";
inline constexpr const char* kClaim = "claim";
inline constexpr const char* kClick = "click";
inline constexpr const char* kMusic = "music_loop";
inline constexpr int kFirstComboStep = 2, kLastComboStep = 8;
// A weapon kind's blast and shot: "explosion_" or "shot_" and the kind in lower case with
// underscores ("bazooka", "katana", "dynamite", "grenade", "molotov", "baseball_bat").
std::string Explosion(std::string_view weaponKind);
std::string Shot(std::string_view weaponKind);
// The step of a combo count from kFirstComboStep on; counts past the last play the last.
std::string ComboStep(int count);
}  // namespace SoundNames

enum class AudioBackendKind { None, Mixer };

// Whose time the mixer keeps. Device: the device takes samples in real time and a sound starts
// when it is asked for (the player's window). Game: the mixer never runs ahead of the game's
// real-time clock and starts each sound at the sample of the frame that asked for it, however
// fast or slow the frames run (headless on the manual clock, where a device such as SDL's disk
// writer would otherwise take samples at its own pace).
enum class AudioClock { Device, Game };

struct AudioDefinition {
    // Mixer opens the default audio device; when it cannot, the system logs a warning and
    // carries on with None.
    AudioBackendKind backend = AudioBackendKind::None;
    AudioClock clock = AudioClock::Device;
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

    // "audio.backend" ("none" or "mixer"), or `fallback` when it is not set; other values throw
    // the settings' malformed-value error.
    static AudioBackendKind BackendFromSettings(AudioBackendKind fallback);

    // The live audio system, or null.
    static AudioSystem* Current() { return s_current; }
    AudioBackendKind Backend() const { return _kind; }

    // Queued for the end of this frame; a name without a sound file is logged once.
    void Play(std::string_view name);
    bool HasSound(std::string_view name) const;
    // Loops the music from now on (replacing any other), silently while muted.
    void PlayMusic(std::string_view name);
    void StopMusic();
    const std::string& Music() const { return _music; }

    // The effects' volume.
    float Volume() const { return _volume; }
    void SetVolume(float volume);  // clamped to 0..1; also sets "audio.volume"
    float MusicVolume() const { return _musicVolume; }
    void SetMusicVolume(float volume);  // clamped to 0..1; also sets "audio.musicVolume"
    bool Muted() const { return _muted; }
    void SetMuted(bool muted);  // also sets "audio.mute"; a mute stops the effects playing

    // Asked for this frame and not yet handed over.
    const std::vector<std::string>& Queued() const { return _queue; }
    // The last effects handed to the backend, oldest first (muted or silent requests are not).
    static constexpr size_t kPlayedKept = 256;
    const std::vector<std::string>& Played() const { return _played; }
    // Effects the device is playing now; 0 without one.
    int ChannelsPlaying() const;

private:
    static inline AudioSystem* s_current = nullptr;
    AudioBackendKind _kind;
    std::unique_ptr<AudioBackend> _backend;
    KeyCode _muteKey;
    float _volume = 1, _musicVolume = 0.5f;
    bool _muted = false;
    bool _trace = false;  // "audio.trace": a log line per sound handed over
    double _origin = 0;   // real time of the start; the trace counts from it
    std::string _music;
    std::vector<std::string> _queue, _played, _unknown;
    size_t _stage = 0;

    bool Known(std::string_view name);
    void ApplyVolumes();
    void Trace(std::string_view what, std::string_view name) const;
    void Flush();
};

// The game's way to play a sound: through the live audio system, or nothing without one.
namespace Audio {
void Play(std::string_view name);
void PlayMusic(std::string_view name);
}  // namespace Audio
