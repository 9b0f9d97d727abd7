/*
 * Sound requests are queued by name and handed to a backend in one flush at the render stage, so a
 * name requested several times between flushes plays once. The backend is a mixer when one can be
 * made and a silent one otherwise. Volume and mute are separate, saved settings: muting sends the
 * backend 0 but keeps the chosen volume for later.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cctype>

#include "platform/audio/audio_backend.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/settings.h"

std::string SoundNames::Explosion(std::string_view weaponKind) {
    std::string name = "explosion_";
    for (size_t i = 0; i < weaponKind.size(); ++i) {
        const auto c = static_cast<unsigned char>(weaponKind[i]);
        // "BaseballBat" and "Baseball Bat" both become "baseball_bat".
        if (std::isupper(c) && i > 0 && std::islower(static_cast<unsigned char>(weaponKind[i - 1])))
            name += '_';
        // In "Baseball Bat" the B follows a space, not a lower-case letter, so only the space
        // yields an underscore; "AKGun" gives "akgun".
        name += c == ' ' || c == '-' ? '_' : static_cast<char>(std::tolower(c));
    }
    return name;
}

AudioSystem::AudioSystem(const AudioDefinition& d) : _kind(d.backend), _muteKey(d.muteKey) {
    const std::string folder =
        !d.soundsFolder.empty() ? d.soundsFolder : (Resources::AssetsRoot() / "sounds").string();
    if (_kind == AudioBackendKind::Mixer) {
        _backend = MakeMixerAudio(folder);
        if (!_backend) _kind = AudioBackendKind::None;
    }
    if (!_backend) _backend = MakeSilentAudio(folder);
    _volume = std::clamp(Settings::GetFloat("audio.volume", 1.0f), 0.0f, 1.0f);
    _muted = Settings::GetBool("audio.mute", false);
    _backend->SetVolume(_muted ? 0.0f : _volume);
    s_current = this;
    _stage = Engine::Current().AddStage(FrameStage::Render, [this] { Flush(); });
}

AudioSystem::~AudioSystem() {
    // The stage callback captures this object, so it must not outlive it.
    if (Engine::Exists()) Engine::Current().RemoveStage(_stage);
    // A system constructed later may have become current; leave that one in place.
    if (s_current == this) s_current = nullptr;
}

bool AudioSystem::HasSound(std::string_view name) const { return _backend->HasSound(name); }

void AudioSystem::Play(std::string_view name) {
    if (!_backend->HasSound(name)) {
        // Each unknown name is logged once per system, however often it is requested.
        if (std::find(_unknown.begin(), _unknown.end(), name) == _unknown.end()) {
            Log::Error("Audio: no sound named '" + std::string(name) + "'");
            _unknown.emplace_back(name);
        }
        return;
    }
    if (std::find(_queue.begin(), _queue.end(), name) == _queue.end()) _queue.emplace_back(name);
}

void AudioSystem::SetVolume(float volume) {
    _volume = std::clamp(volume, 0.0f, 1.0f);
    Settings::Set("audio.volume", _volume);
    _backend->SetVolume(_muted ? 0.0f : _volume);
}

void AudioSystem::SetMuted(bool muted) {
    _muted = muted;
    Settings::Set("audio.mute", muted);
    if (_muted) _backend->StopAll();
    _backend->SetVolume(_muted ? 0.0f : _volume);
}

int AudioSystem::ChannelsPlaying() const { return _backend->ChannelsPlaying(); }

void AudioSystem::Flush() {
    // The key is handled before the queue, so a toggle already applies to this flush's sounds.
    if (_muteKey != KeyCode::None && Input::GetKeyDown(_muteKey)) {
        SetMuted(!_muted);
        Log::Plain(_muted ? "sound off" : "sound on");
    }
    if (!_muted && _volume > 0)
        for (const std::string& name : _queue) {
            _backend->Play(name);
            if (_played.size() == kPlayedKept) _played.erase(_played.begin());
            _played.push_back(name);
        }
    // Also cleared when muted or at zero volume, so those requests are dropped rather than played
    // later.
    _queue.clear();
}

void Audio::Play(std::string_view name) {
    if (AudioSystem* audio = AudioSystem::Current()) audio->Play(name);
}
