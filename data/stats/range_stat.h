// The number stats: a value kept within a lower and an upper bound. A set clamps into the bounds;
// a construction does not, so a stored value outside the bounds loads unchanged.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "data/stats/base_stat.h"
#include "platform/storage/obscured_prefs.h"

template <typename T, typename Holder>
class RangeStat : public BaseStat {
public:
    // Throws std::invalid_argument when min is above max.
    RangeStat(T min, T max, T current) : _min(min), _max(max), _current(current) {
        if (max < min) throw std::invalid_argument("the lower bound of a stat is above its upper bound");
    }
    RangeStat(T min, T max) : RangeStat(min, max, min) {}

    T Min() const { return _min; }
    T Max() const { return _max; }
    T Current() const { return _current; }

    const StatType& GetStatType() const override { return StatType::Of<T>(); }

protected:
    void ReadPlain(void* out) const override { *static_cast<T*>(out) = Current(); }
    bool Assign(const void* value) override {
        const T clamped = std::clamp(*static_cast<const T*>(value), Min(), Max());
        if (!Differs(clamped)) return false;
        _current = clamped;
        return MarkChanged();
    }
    virtual bool Differs(T value) const { return value != Current(); }

private:
    Holder _min, _max, _current;
};

class IntStat : public RangeStat<int32_t, ObscuredInt> {
public:
    using RangeStat::RangeStat;
};

class LongStat : public RangeStat<int64_t, ObscuredLong> {
public:
    using RangeStat::RangeStat;
};

// A change is a difference of at least the smallest positive float; NaN is in no range, so a
// set of NaN changes nothing.
class FloatStat : public RangeStat<float, ObscuredFloat> {
public:
    using RangeStat::RangeStat;

protected:
    bool Differs(float value) const override {
        if (std::isnan(value)) return false;
        if (std::isnan(Current())) return true;  // a stored NaN must not pin the stat for ever
        return std::fabs(value - Current()) >= std::numeric_limits<float>::denorm_min();
    }
};
