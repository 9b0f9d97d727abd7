// Frame pacing for the window loop: with vsync off and a target frame rate set, how long to
// wait before the next frame. With vsync on the buffer swap paces the loop instead.
#pragma once

// Seconds to sleep after a frame that took `frameSeconds`; 0 when the
// frame is late or nothing asks for pacing (vsync on, or a target of -1).
double FrameWaitSeconds(double frameSeconds, int targetFrameRate, int vSyncCount);
