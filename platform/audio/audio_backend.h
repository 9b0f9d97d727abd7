// The seam between the audio system and its two backends; only the audio system includes it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual bool HasSound(std::string_view name) const = 0;
    virtual void Play(std::string_view name) = 0;
    virtual void SetVolume(float volume) = 0;  // 0..1, of everything playing and to come
    virtual void StopAll() {}
    virtual int ChannelsPlaying() const { return 0; }
};

// Knows the sound files of the folder and plays nothing.
std::unique_ptr<AudioBackend> MakeSilentAudio(const std::string& folder);
// SDL2_mixer on the default device, the folder's WAV files loaded; null when no device opens.
std::unique_ptr<AudioBackend> MakeMixerAudio(const std::string& folder);
