/*
 * Turns a target rate into leftover sleep: at 50 frames per second, a 15 ms frame leaves 5 ms.
 */
#include "platform/device/frame_pacer.h"

double FrameWaitSeconds(double frameSeconds, int targetFrameRate, int vSyncCount) {
    if (vSyncCount > 0 || targetFrameRate <= 0) return 0;
    const double wait = 1.0 / targetFrameRate - frameSeconds;
    return wait > 0 ? wait : 0;
}
