// The player. For now it runs the engine headless for a number of frames.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/engine.h"

int main(int argc, char** argv) {
    int frames = 600;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--frames=", 0) == 0) frames = std::atoi(a.c_str() + 9);
    }
    Engine engine;
    engine.RunFrames(frames);
    std::printf("ran %d frames, %.2f s of game time\n", frames, Time::TimeSinceStart());
    return 0;
}
