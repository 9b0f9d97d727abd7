/*
 * Reads a window's icon back from the X server through SDL's native handles. Both public functions
 * pass X11Info first, so Xlib is called for X11 windows alone, and the pixels are copied out
 * before Xlib's buffer is freed.
 */
#include "support/window_icon.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// SDL reads the version in info before it fills the rest, so it is set first. A null window gives
// false.
bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

bool OnX11(SDL_Window* window) {
    SDL_SysWMinfo info;
    return X11Info(window, info);
}

std::optional<WindowIcon> ReadWindowIcon(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!X11Info(window, info)) return std::nullopt;
    Display* display = info.info.x11.display;
    const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, info.info.x11.window, property, 0, 1 << 20, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) != Success ||
        !data)
        return std::nullopt;
    // Width, height, then one ARGB pixel each; Xlib hands 32-bit items as long.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    std::optional<WindowIcon> icon;
    // The two sizes are read once two items are known to exist. A 2 by 2 icon needs 2 + 4 = 6
    // items; a shorter property gives nothing.
    if (count >= 2 && count >= 2 + values[0] * values[1]) {
        icon = WindowIcon{static_cast<int>(values[0]), static_cast<int>(values[1]), {}};
        for (unsigned long i = 2; i < 2 + values[0] * values[1]; ++i)
            icon->argb.push_back(static_cast<uint32_t>(values[i] & 0xFFFFFFFFul));
    }
    XFree(data);
    return icon;
}
