// Live graphics quality tuner. So far only what the GM controller meets: the applied-setting
// event and the resolution the tuning scales from (the screen's when the tuner is made).
#pragma once

#include "platform/event.h"
#include "platform/screen.h"

class KesGmLiveTune {
public:
    KesGmLiveTune() : _initialWidth(Screen::Width()), _initialHeight(Screen::Height()) {}

    // Raised with the quality setting (1..10) each time one is applied.
    Event<int> QualitySettingsApplied;

    int InitialWidth() const { return _initialWidth; }
    int InitialHeight() const { return _initialHeight; }

private:
    int _initialWidth;
    int _initialHeight;
};
