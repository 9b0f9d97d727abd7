// The icon a window carries as the X server holds it (the _NET_WM_ICON property a desktop reads),
// kept apart from the engine's headers, whose names Xlib's macros and types would clash with.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct SDL_Window;

struct WindowIcon {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;  // rows from the top
};

// Nothing when the window is not on X11 or carries no icon.
std::optional<WindowIcon> ReadWindowIcon(SDL_Window* window);
// Whether the window is on SDL's X11 driver, where the icon can be read back.
bool OnX11(SDL_Window* window);
