// The window's frame loop, by target. The desktop loops by itself and sleeps to the target frame
// rate (window_loop_desktop.cpp); the browser runs one frame per animation frame
// (window_loop_web.cpp), and there the call never returns: what the frames use must not live on
// the caller's stack.
#pragma once

#include <functional>

// A display to open a window on (the desktop's DISPLAY or WAYLAND_DISPLAY, or an SDL video
// driver named); the browser always has its page.
bool WindowDisplayAvailable();

// Runs `frame` until it returns false.
void RunWindowLoop(std::function<bool()> frame);
