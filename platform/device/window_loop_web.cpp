// The browser's window loop: the page's animation frames drive it (requestAnimationFrame,
// through emscripten's main loop), so the game draws at the display's rate and stops while the
// tab is hidden. The call unwinds the caller's stack and never returns.
#include <emscripten.h>

#include <utility>

#include "platform/device/window_loop.h"

namespace {

void Step(void* frame) {
    if (!(*static_cast<std::function<bool()>*>(frame))()) emscripten_cancel_main_loop();
}

}  // namespace

bool WindowDisplayAvailable() { return true; }

void RunWindowLoop(std::function<bool()> frame) {
    // Kept for the page's lifetime: the loop outlives this call.
    auto* kept = new std::function<bool()>(std::move(frame));
    emscripten_set_main_loop_arg(Step, kept, 0, 1);
}
