// When the tracking prompt is offered on iOS. A caller that overrides the interval (the start-up
// flow) is prompted at once. Otherwise chances are counted: the first in-game prompt comes at the
// initial-threshold-th chance, each later one at the interval-th chance after the previous prompt.
// Counts below 1 count as 1.
#pragma once

#include <algorithm>

struct IdfaPromptChance {
    bool overrideInterval = false;
    bool atStart = false;
    bool inGameInitialShown = false;  // the first in-game prompt happened in this or an earlier run
    int chances = 1;                  // chances since the last prompt of this run, this one included
    int interval = 3;
    int initialThreshold = 1;
};

struct IdfaPromptDecision {
    bool prompt = false;
    bool isInitial = false;  // the first in-game prompt: not at start, not shown before
    bool operator==(const IdfaPromptDecision&) const = default;
};

inline IdfaPromptDecision DecideIdfaPrompt(const IdfaPromptChance& c) {
    const bool initial = !c.atStart && !c.inGameInitialShown;
    if (c.overrideInterval) return {true, initial};
    const int needed = c.inGameInitialShown ? c.interval : c.initialThreshold;
    if (c.chances < std::max(needed, 1)) return {};
    return {true, initial};
}
