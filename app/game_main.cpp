// The player. Until the game scene exists it runs the engine loop headless and reports progress.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "toolkit/utils/kes_log.h"

namespace {
struct Options {
    int frames = 600;
    std::string config = GAME_CONFIG_DIR "/game.json";
};

Options ReadOptions(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--frames=", 0) == 0) o.frames = std::atoi(a.c_str() + 9);
        else if (a.rfind("--config=", 0) == 0) o.config = a.substr(9);
    }
    return o;
}
}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = ReadOptions(Settings::ParseCommandLine(argc, argv));
        Settings::LoadIfExists(options.config);
        if (std::string file = Settings::GetString("log.file"); !file.empty()) Log::SetFile(file);
        KesLog::ApplySettings();
        Engine engine;
        for (int i = 0; i < options.frames && !engine.QuitRequested(); ++i) {
            engine.Step(1.0 / 60.0);
            if (i % 120 == 0) std::printf("frame %d, %.1f s of game time\n", i, Time::TimeSinceStart());
        }
        std::printf("ran %lld frames, %.2f s of game time\n", static_cast<long long>(Time::FrameCount()),
                    Time::TimeSinceStart());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "game: %s\n", e.what());
        return 1;
    }
}
