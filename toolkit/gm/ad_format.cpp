/*
 * Turns a format into its text with a switch over the named values.
 */
#include "toolkit/gm/ad_format.h"

std::string AdFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::None:
            return "None";
        case AdFormat::Banner:
            return "Banner";
        case AdFormat::Interstitial:
            return "Interstitial";
        case AdFormat::RewardedVideo:
            return "RewardedVideo";
        case AdFormat::Native:
            return "Native";
    }
    // Reached only by a value cast from outside the enum: 7 gives "7".
    return std::to_string(static_cast<int>(format));
}
