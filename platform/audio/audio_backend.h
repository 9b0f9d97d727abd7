// The seam between the audio system and its two backends; only the audio system includes it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/audio.h"

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual bool HasSound(std::string_view name) const = 0;
    virtual void Play(std::string_view name) = 0;
    virtual void PlayMusic(std::string_view) {}  // loops until stopped or replaced
    virtual void StopMusic() {}
    // 0..1, of everything playing and to come.
    virtual void SetVolumes(float effects, float music) = 0;
    virtual void StopAll() {}  // the effects playing now
    // The game's real-time clock has reached `seconds` since the system started. A backend on
    // the game clock starts what was asked since the last call at that time and mixes up to it.
    virtual void Advance(double) {}
    virtual int ChannelsPlaying() const { return 0; }
    // What plays the sound, for the trace.
    virtual std::string Describe() const = 0;
};

// Knows the sound files of the folder and plays nothing.
std::unique_ptr<AudioBackend> MakeSilentAudio(const std::string& folder);
// SDL2_mixer on the default device, the folder's WAV files loaded; null when no device opens.
std::unique_ptr<AudioBackend> MakeMixerAudio(const std::string& folder, AudioClock clock);
