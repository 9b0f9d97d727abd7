// Screen facts: size in pixels, dpi, full screen, vsync. Sizes start from the "screen.*" settings
// and follow SetResolution, which the window backend and tests call.
#pragma once

#include "platform/core/event.h"

class Screen {
public:
    static int Width();        // "screen.width", default 540
    static int Height();       // "screen.height", default 960
    static float Dpi();        // "screen.dpi", default 160
    static bool FullScreen();  // "screen.fullScreen", default false

    // Records the size and raises ResolutionChanged when width or height differ from before.
    // A size that is not positive is refused with a warning.
    static void SetResolution(int width, int height, bool fullScreen);
    static inline Event<int, int> ResolutionChanged;

    // Vertical blanks to wait per frame: 0 = off, at most 4; "screen.vSyncCount", default 1.
    static int VSyncCount();
    static void SetVSyncCount(int count);

    // Forgets recorded values and ResolutionChanged's listeners.
    static void Reset();
};
