// The analytics tools the controller fans events out to.
#pragma once

enum class SupportedAnalyticsTools { GameAnalytics = 0, EngineAnalytics = 1 };
