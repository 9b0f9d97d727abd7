// The ad formats the game's ad code reports to the session reporter.
#pragma once

#include <string>

enum class AdFormat { None = 0, Banner = 1, Interstitial = 2, RewardedVideo = 3, Native = 4 };

// The value's name as written in code ("RewardedVideo"); the number as text for other values.
std::string AdFormatName(AdFormat format);
