// The overlay asynchronous popups show while they prepare their content.
#pragma once

#include "toolkit/navigation/overlay_view.h"

class LoadingOverlay : public OverlayView {};
