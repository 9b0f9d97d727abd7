// Shared test fixture: a fresh engine on the manual clock, and the engine log captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"

// Records every log message while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    struct Entry {
        LogType type;
        std::string text;
    };
    const std::vector<Entry>& Entries() const { return _entries; }
    bool Contains(LogType type, const std::string& fragment) const;
    size_t Count(LogType type) const;
    void Clear() { _entries.clear(); }

private:
    std::vector<Entry> _entries;
    EventSubscription _subscription;
};

class EngineTest : public ::testing::Test {
protected:
    Engine engine;
    LogCapture log;

    // Frames of exactly representable length keep time comparisons exact.
    static constexpr double kFrame = 0.125;
};
