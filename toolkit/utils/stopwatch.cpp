/*
 * Measures time by banking finished stretches and adding the open one when read.
 */
#include "toolkit/utils/stopwatch.h"

#include "platform/core/time.h"

Stopwatch Stopwatch::StartNew() {
    Stopwatch watch;
    watch.Start();
    return watch;
}

void Stopwatch::Start() {
    if (_running) return;
    _startedAt = Time::RealtimeSinceStartup();
    _running = true;
}

void Stopwatch::Stop() {
    if (!_running) return;
    _accumulated += Time::RealtimeSinceStartup() - _startedAt;
    _running = false;
}

void Stopwatch::Reset() {
    // _startedAt can stay stale, as Start rewrites it.
    _accumulated = 0;
    _running = false;
}

void Stopwatch::Restart() {
    // Reset must come first, because Start returns early on a running watch.
    Reset();
    Start();
}

double Stopwatch::ElapsedSeconds() const {
    return _running ? _accumulated + (Time::RealtimeSinceStartup() - _startedAt) : _accumulated;
}
