// The desktop's window loop: frame after frame, paced by the buffer swap or by a sleep to the
// target frame rate (frame_pacer.h).
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/device/app.h"
#include "platform/device/frame_pacer.h"
#include "platform/device/screen.h"
#include "platform/device/window_loop.h"

bool WindowDisplayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

void RunWindowLoop(std::function<bool()> frame) {
    for (;;) {
        const auto frameStart = std::chrono::steady_clock::now();
        if (!frame()) return;
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count();
        const double wait = FrameWaitSeconds(took, Application::TargetFrameRate(), Screen::VSyncCount());
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
}
