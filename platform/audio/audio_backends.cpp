// The two audio backends: silent (headless, tests: it knows the sound files and plays nothing)
// and SDL2_mixer on the default audio device.
#include <SDL.h>
#include <SDL_mixer.h>

#include <filesystem>
#include <map>
#include <set>

#include "platform/audio/audio_backend.h"
#include "platform/core/log.h"
#include "platform/core/regular_file.h"

namespace {

namespace fs = std::filesystem;

// The WAV files of the folder by name (the file's stem); a .wav that is not a regular file is
// logged and left out.
std::map<std::string, fs::path, std::less<>> SoundFiles(const std::string& folder) {
    std::map<std::string, fs::path, std::less<>> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".wav") continue;
        if (const FileKind kind = KindOfFile(entry.path()); kind != FileKind::Regular)
            Log::Error("Audio: cannot read " + entry.path().string() + ": " + NotARegularFile(kind));
        else
            files.emplace(entry.path().stem().string(), entry.path());
    }
    if (error) Log::Warning("Audio: no sounds folder " + folder + ": " + error.message());
    return files;
}

class SilentAudio final : public AudioBackend {
public:
    explicit SilentAudio(const std::string& folder) {
        for (auto& [name, path] : SoundFiles(folder)) _names.insert(name);
    }
    bool HasSound(std::string_view name) const override { return _names.contains(name); }
    void Play(std::string_view) override {}
    void SetVolume(float) override {}

private:
    std::set<std::string, std::less<>> _names;
};

class MixerAudio final : public AudioBackend {
public:
    // Throws nothing: `Opened()` says whether a device answered.
    explicit MixerAudio(const std::string& folder) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Warning(std::string("Audio: no audio here (") + SDL_GetError() + "); the game plays silent");
            return;
        }
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            Log::Warning(std::string("Audio: no audio device (") + Mix_GetError() +
                         "); the game plays silent");
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
        _open = true;
        Mix_AllocateChannels(16);
        for (auto& [name, path] : SoundFiles(folder))
            if (Mix_Chunk* chunk = Load(path)) _chunks.emplace(name, chunk);
    }

    ~MixerAudio() override {
        if (!_open) return;
        Mix_HaltChannel(-1);
        for (auto& [name, chunk] : _chunks) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Opened() const { return _open; }

    // Decoded from the bytes, so the file is read, and its kind checked, in one place.
    static Mix_Chunk* Load(const fs::path& path) {
        std::string bytes;
        try {
            bytes = ReadRegularFile(path);
        } catch (const FileReadError& e) {
            Log::Error(std::string("Audio: ") + e.what());
            return nullptr;
        }
        SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        Mix_Chunk* chunk = stream ? Mix_LoadWAV_RW(stream, 1) : nullptr;
        if (!chunk) Log::Error("Audio: cannot read " + path.string() + ": " + Mix_GetError());
        return chunk;
    }
    bool HasSound(std::string_view name) const override { return _chunks.contains(name); }

    // A busy mixer drops the sound rather than cutting one short.
    void Play(std::string_view name) override {
        if (auto it = _chunks.find(name); it != _chunks.end()) Mix_PlayChannel(-1, it->second, 0);
    }

    void StopAll() override { Mix_HaltChannel(-1); }
    void SetVolume(float volume) override {
        Mix_Volume(-1, static_cast<int>(volume * MIX_MAX_VOLUME + 0.5f));
    }
    int ChannelsPlaying() const override { return Mix_Playing(-1); }

private:
    bool _open = false;
    std::map<std::string, Mix_Chunk*, std::less<>> _chunks;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSilentAudio(const std::string& folder) {
    return std::make_unique<SilentAudio>(folder);
}

std::unique_ptr<AudioBackend> MakeMixerAudio(const std::string& folder) {
    auto mixer = std::make_unique<MixerAudio>(folder);
    if (!mixer->Opened()) return nullptr;
    return mixer;
}
