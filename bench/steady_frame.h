// What a frame makes, for the benchmarks that count the allocations of frames that make nothing
// new: no object made (whatever it destroys) or gone, no tween started.
#pragma once

#include <cstdint>

#include "platform/animation/tween.h"
#include "platform/core/engine.h"

class FrameNews {
public:
    // Taken before the frame.
    explicit FrameNews(const Engine& engine)
        : _engine(engine),
          _objects(engine.Objects().size()),
          _newest(Newest(engine)),
          _tweens(Tween::MadeCount()) {}
    // After it.
    bool MadeNothingNew() const {
        return _engine.Objects().size() == _objects && Newest(_engine) == _newest &&
               Tween::MadeCount() == _tweens;
    }

private:
    const Engine& _engine;
    size_t _objects;
    uint64_t _newest, _tweens;

    static uint64_t Newest(const Engine& engine) {
        return engine.Objects().empty() ? 0 : engine.Objects().back()->InstanceId();
    }
};
