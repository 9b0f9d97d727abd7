// The two audio backends: silent (headless, tests: it knows the sound files and plays nothing)
// and SDL2_mixer on the default audio device, on the device's clock or on the game's.
#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/core/log.h"
#include "platform/core/regular_file.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100, kChannels = 2;
constexpr int kDeviceChunk = 1024;  // frames per device buffer on the device's clock
constexpr int kGameChunk = 512;     // on the game's: a sound starts at most this late (11.6 ms)
constexpr int kEffectChannels = 16;

bool IsMusic(const std::string& name) { return name.rfind("music_", 0) == 0; }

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
    void SetVolumes(float, float) override {}
    std::string Describe() const override { return "no device"; }

private:
    std::set<std::string, std::less<>> _names;
};

// Keeps the mixer on the game's clock. The mixer's thread, after mixing each buffer, waits until
// the game's time has reached the buffer that follows, and then runs the mixer calls the game
// made up to that time, so each starts on the first sample at or after its frame. The game's
// thread never takes the mixer's lock meanwhile (its calls wait here), so neither waits on the
// other. The first buffer carries a mark of one least step (-90 dB) on its first sample: a
// reader of the written stream finds game time 0 there.
class GameClockGate {
public:
    using Call = std::function<void()>;

    // Game thread: the calls made since the last Advance start at `frame` of the stream.
    void Advance(int64_t frame, std::vector<Call>& calls) {
        {
            std::lock_guard lock(_mutex);
            for (Call& call : calls) _due.push_back({frame, std::move(call)});
            _gameFrame = std::max(_gameFrame, frame);
        }
        calls.clear();
        _changed.notify_all();
    }

    // Game thread: waits (at most `limit`) until the mixer has mixed up to the game's time, then
    // lets it run free so it can be closed.
    void Drain(std::chrono::milliseconds limit) {
        std::unique_lock lock(_mutex);
        const bool drained = _changed.wait_for(lock, limit, [this] { return _mixedFrame >= _gameFrame; });
        if (!drained)
            Log::Warning(
                "Audio: the mixer did not reach the game's time before closing; the written sound "
                "ends early");
        _free = true;
        lock.unlock();
        _changed.notify_all();
    }

    // Mixer thread, after each buffer of `frames`.
    void AfterBuffer(Uint8* stream, int frames) {
        if (!_marked) {
            _marked = true;
            reinterpret_cast<Sint16*>(stream)[0] = 1;
        }
        std::vector<Call> run;
        {
            std::unique_lock lock(_mutex);
            _mixedFrame += frames;
            _changed.notify_all();
            _changed.wait(lock, [this] { return _free || _gameFrame >= _mixedFrame; });
            while (!_due.empty() && (_free || _due.front().frame <= _mixedFrame)) {
                run.push_back(std::move(_due.front().call));
                _due.pop_front();
            }
        }
        for (Call& call : run) call();
    }

    int64_t Behind() {
        std::lock_guard lock(_mutex);
        return _gameFrame - _mixedFrame;
    }

private:
    struct Due {
        int64_t frame;
        Call call;
    };
    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<Due> _due;
    int64_t _gameFrame = 0, _mixedFrame = 0;
    bool _free = false;
    bool _marked = false;  // mixer thread only
};

class MixerAudio final : public AudioBackend {
public:
    // Throws nothing: `Opened()` says whether a device answered.
    MixerAudio(const std::string& folder, AudioClock clock) : _clock(clock) {
        // On the game's clock the gate paces the mixer; the disk writer need not sleep as well.
        if (_clock == AudioClock::Game) setenv("SDL_DISKAUDIODELAY", "0", 0);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Warning(std::string("Audio: no audio here (") + SDL_GetError() + "); the game plays silent");
            return;
        }
        const int chunk = _clock == AudioClock::Game ? kGameChunk : kDeviceChunk;
        if (Mix_OpenAudio(kRate, MIX_DEFAULT_FORMAT, kChannels, chunk) != 0) {
            Log::Warning(std::string("Audio: no audio device (") + Mix_GetError() +
                         "); the game plays silent");
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
        _open = true;
        Uint16 format = 0;
        Mix_QuerySpec(&_rate, &format, &_channels);
        Mix_AllocateChannels(kEffectChannels);
        // The stream's game time starts here; loading the files takes the mixer's lock nowhere.
        if (_clock == AudioClock::Game) Mix_SetPostMix(&MixerAudio::AfterBuffer, this);
        Load(folder);
    }

    ~MixerAudio() override {
        if (!_open) return;
        if (_clock == AudioClock::Game) {
            // Real time the writer may still need, with room for a loaded machine.
            const double behind = static_cast<double>(_gate.Behind()) / _rate;
            _gate.Drain(std::chrono::milliseconds(static_cast<int64_t>(2000 + 1500 * std::max(0.0, behind))));
        }
        Mix_CloseAudio();  // halts everything; the sounds are freed once nothing can play them
        Mix_SetPostMix(nullptr, nullptr);
        for (auto& [name, chunk] : _chunks) Mix_FreeChunk(chunk);
        for (auto& [name, music] : _music) Mix_FreeMusic(music);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Opened() const { return _open; }
    bool HasSound(std::string_view name) const override {
        return _chunks.contains(name) || _music.contains(name);
    }

    // A busy mixer drops the sound rather than cutting one short.
    void Play(std::string_view name) override {
        if (auto it = _chunks.find(name); it != _chunks.end())
            Call([chunk = it->second] { Mix_PlayChannel(-1, chunk, 0); });
    }
    void PlayMusic(std::string_view name) override {
        if (auto it = _music.find(name); it != _music.end())
            Call([music = it->second] { Mix_PlayMusic(music, -1); });
    }
    void StopMusic() override {
        Call([] { Mix_HaltMusic(); });
    }
    void StopAll() override {
        Call([] { Mix_HaltChannel(-1); });
    }
    void SetVolumes(float effects, float music) override {
        Call([effects, music] {
            Mix_Volume(-1, static_cast<int>(effects * MIX_MAX_VOLUME + 0.5f));
            Mix_VolumeMusic(static_cast<int>(music * MIX_MAX_VOLUME + 0.5f));
        });
    }
    void Advance(double seconds) override {
        if (_clock == AudioClock::Game) _gate.Advance(std::llround(seconds * _rate), _calls);
    }
    int ChannelsPlaying() const override { return Mix_Playing(-1); }

    std::string Describe() const override {
        int rate = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        const char* driver = SDL_GetCurrentAudioDriver();
        return std::string("SDL2_mixer on ") + (driver ? driver : "?") + ", " + std::to_string(rate) +
               " Hz, " + std::to_string(channels) + " channels, " +
               std::to_string(SDL_AUDIO_BITSIZE(format)) + "-bit, " +
               (_clock == AudioClock::Game ? "game clock" : "device clock");
    }

private:
    AudioClock _clock;
    bool _open = false;
    int _rate = kRate, _channels = kChannels;  // as the device took them
    std::map<std::string, Mix_Chunk*, std::less<>> _chunks;
    std::map<std::string, Mix_Music*, std::less<>> _music;
    std::map<std::string, std::string, std::less<>> _musicBytes;  // what each music decodes from
    GameClockGate _gate;
    std::vector<GameClockGate::Call> _calls;  // on the game clock: made since the last Advance

    // Decoded from the bytes, so each file is read, and its kind checked, in one place. Music
    // decodes while it plays, so its bytes are kept.
    void Load(const std::string& folder) {
        for (auto& [name, path] : SoundFiles(folder)) {
            std::string bytes;
            try {
                bytes = ReadRegularFile(path);
            } catch (const FileReadError& e) {
                Log::Error(std::string("Audio: ") + e.what());
                continue;
            }
            if (IsMusic(name)) {
                const std::string& kept = _musicBytes[name] = std::move(bytes);
                SDL_RWops* stream = SDL_RWFromConstMem(kept.data(), static_cast<int>(kept.size()));
                if (Mix_Music* music = stream ? Mix_LoadMUS_RW(stream, 1) : nullptr) {
                    _music.emplace(name, music);
                    continue;
                }
                _musicBytes.erase(name);
            } else {
                SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
                if (Mix_Chunk* chunk = stream ? Mix_LoadWAV_RW(stream, 1) : nullptr) {
                    _chunks.emplace(name, chunk);
                    continue;
                }
            }
            Log::Error("Audio: cannot read " + path.string() + ": " + Mix_GetError());
        }
    }

    // On the device's clock now; on the game's, on the mixer's thread at the next Advance's time.
    void Call(GameClockGate::Call call) {
        if (_clock == AudioClock::Device)
            call();
        else
            _calls.push_back(std::move(call));
    }

    static void SDLCALL AfterBuffer(void* self, Uint8* stream, int bytes) {
        auto* mixer = static_cast<MixerAudio*>(self);
        mixer->_gate.AfterBuffer(stream, bytes / (mixer->_channels * 2));  // 16-bit samples
    }
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSilentAudio(const std::string& folder) {
    return std::make_unique<SilentAudio>(folder);
}

std::unique_ptr<AudioBackend> MakeMixerAudio(const std::string& folder, AudioClock clock) {
    auto mixer = std::make_unique<MixerAudio>(folder, clock);
    if (!mixer->Opened()) return nullptr;
    return mixer;
}
