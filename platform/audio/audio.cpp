/*
 * Turns sound requests by name into backend calls once per frame. Effects pass a name check and
 * wait in a queue that the render stage's Flush hands over, while music, stop and volume changes
 * go to the backend at once. Volumes and mute are loaded from the settings at construction and
 * written back by their setters. The free functions at the end forward to the live system, if
 * there is one.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/audio/audio_backend.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/settings.h"

namespace {

// An underscore goes in only where a capital follows a lower-case letter, so "RPG" becomes "rpg",
// not "r_p_g".
std::string KindSound(std::string_view prefix, std::string_view weaponKind) {
    std::string name(prefix);
    for (size_t i = 0; i < weaponKind.size(); ++i) {
        // The character tests are undefined for negative values, which a plain char can hold.
        const auto c = static_cast<unsigned char>(weaponKind[i]);
        // "BaseballBat" and "Baseball Bat" both become "baseball_bat".
        if (std::isupper(c) && i > 0 && std::islower(static_cast<unsigned char>(weaponKind[i - 1])))
            name += '_';
        name += c == ' ' || c == '-' ? '_' : static_cast<char>(std::tolower(c));
    }
    return name;
}

float VolumeSetting(std::string_view key, float fallback) {
    return std::clamp(Settings::GetFloat(key, fallback), 0.0f, 1.0f);
}

}  // namespace

std::string SoundNames::Explosion(std::string_view weaponKind) { return KindSound("explosion_", weaponKind); }
std::string SoundNames::Shot(std::string_view weaponKind) { return KindSound("shot_", weaponKind); }

// Counts below the first step are raised to it: 1 gives "combo_2", 12 gives "combo_8".
std::string SoundNames::ComboStep(int count) {
    return "combo_" + std::to_string(std::clamp(count, kFirstComboStep, kLastComboStep));
}

AudioSystem::AudioSystem(const AudioDefinition& d) : _kind(d.backend), _muteKey(d.muteKey) {
    const std::string folder =
        !d.soundsFolder.empty() ? d.soundsFolder : (Resources::AssetsRoot() / "sounds").string();
    if (_kind == AudioBackendKind::Mixer) {
        _backend = MakeMixerAudio(folder, d.clock);
        // Backend() then reports what is really in use, and the next line supplies the silent
        // backend, so _backend is set from here on.
        if (!_backend) _kind = AudioBackendKind::None;
    }
    if (!_backend) _backend = MakeSilentAudio(folder);
    _volume = VolumeSetting("audio.volume", 1.0f);
    _musicVolume = VolumeSetting("audio.musicVolume", 0.5f);
    _muted = Settings::GetBool("audio.mute", false);
    _trace = Settings::GetBool("audio.trace", false);
    _origin = Time::RealtimeSinceStartup();
    ApplyVolumes();
    Trace("sound through", _backend->Describe());
    s_current = this;
    _stage = Engine::Current().AddStage(FrameStage::Render, [this] { Flush(); });
}

AudioSystem::~AudioSystem() {
    // The stage's callback holds this object, so it must go first; the engine may already be gone
    // at shutdown.
    if (Engine::Exists()) Engine::Current().RemoveStage(_stage);
    // A system made later may have taken over as current, and it must stay so.
    if (s_current == this) s_current = nullptr;
}

AudioBackendKind AudioSystem::BackendFromSettings(AudioBackendKind fallback) {
    if (!Settings::Has("audio.backend")) return fallback;
    const std::string name = Settings::GetString("audio.backend");
    if (name == "none") return AudioBackendKind::None;
    if (name == "mixer") return AudioBackendKind::Mixer;
    Settings::ThrowMalformed("audio.backend", "none or mixer");
}

bool AudioSystem::HasSound(std::string_view name) const { return _backend->HasSound(name); }

// A missing name is refused every time but logged only the first, as _unknown remembers it.
bool AudioSystem::Known(std::string_view name) {
    if (_backend->HasSound(name)) return true;
    if (std::find(_unknown.begin(), _unknown.end(), name) == _unknown.end()) {
        Log::Error("Audio: no sound named '" + std::string(name) + "'");
        _unknown.emplace_back(name);
    }
    return false;
}

void AudioSystem::Play(std::string_view name) {
    if (!Known(name)) return;
    if (std::find(_queue.begin(), _queue.end(), name) == _queue.end()) _queue.emplace_back(name);
}

void AudioSystem::PlayMusic(std::string_view name) {
    // Asking for the music already playing must not restart its loop.
    if (!Known(name) || _music == name) return;
    _music = name;
    _backend->PlayMusic(name);
    Trace("music", name);
}

void AudioSystem::StopMusic() {
    if (_music.empty()) return;
    _backend->StopMusic();
    Trace("music stops", _music);
    _music.clear();
}

void AudioSystem::SetVolume(float volume) {
    _volume = std::clamp(volume, 0.0f, 1.0f);
    Settings::Set("audio.volume", _volume);
    ApplyVolumes();
}

void AudioSystem::SetMusicVolume(float volume) {
    _musicVolume = std::clamp(volume, 0.0f, 1.0f);
    Settings::Set("audio.musicVolume", _musicVolume);
    ApplyVolumes();
}

void AudioSystem::SetMuted(bool muted) {
    _muted = muted;
    Settings::Set("audio.mute", muted);
    // Volume zero alone would leave running effects to become audible again on a quick unmute.
    if (_muted) _backend->StopAll();
    ApplyVolumes();
}

// Muting sends zeros but keeps both stored volumes, so unmuting restores them.
void AudioSystem::ApplyVolumes() {
    _backend->SetVolumes(_muted ? 0.0f : _volume, _muted ? 0.0f : _musicVolume);
}

int AudioSystem::ChannelsPlaying() const { return _backend->ChannelsPlaying(); }

// "audio: play coin at 12.350 s": seconds of real (unscaled, uncapped) game time since the system
// started, which on the game clock is the written stream's own time.
void AudioSystem::Trace(std::string_view what, std::string_view name) const {
    if (!_trace) return;
    char at[32];
    std::snprintf(at, sizeof at, "%.4f", Time::RealtimeSinceStartup() - _origin);
    Log::Plain("audio: " + std::string(what) + " " + std::string(name) + " at " + at + " s");
}

void AudioSystem::Flush() {
    // The key is read before the queue is handled, so a mute press also silences this frame's
    // effects.
    if (_muteKey != KeyCode::None && Input::GetKeyDown(_muteKey)) {
        SetMuted(!_muted);
        Log::Plain(_muted ? "sound off" : "sound on");
    }
    if (!_muted && _volume > 0)
        for (const std::string& name : _queue) {
            _backend->Play(name);
            Trace("play", name);
            // Drops the oldest entry at the limit, so the history stays at 256 names.
            if (_played.size() == kPlayedKept) _played.erase(_played.begin());
            _played.push_back(name);
        }
    // Cleared even when muted or at zero volume, or old requests would all sound on unmuting.
    _queue.clear();
    // Comes after the plays so that a backend on the game clock stamps them with this frame's
    // time: 0.5 s at 44100 Hz is sample 22050.
    _backend->Advance(Time::RealtimeSinceStartup() - _origin);
}

void Audio::Play(std::string_view name) {
    if (AudioSystem* audio = AudioSystem::Current()) audio->Play(name);
}

void Audio::PlayMusic(std::string_view name) {
    if (AudioSystem* audio = AudioSystem::Current()) audio->PlayMusic(name);
}
