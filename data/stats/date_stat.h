// A point in time kept as 64-bit ticks (100 ns since 1 January of year 1) within bounds; read and
// set as DateTime, stored as its ticks.
#pragma once

#include <algorithm>
#include <cstdint>

#include "data/stats/base_stat.h"
#include "platform/storage/obscured_prefs.h"
#include "toolkit/utils/date_time.h"

class DateStat : public BaseStat {
public:
    // The whole date-time range as bounds.
    explicit DateStat(int64_t current) : _current(current) {}
    DateStat() : DateStat(DateTime::MinTicks) {}

    int64_t Min() const { return _min; }
    int64_t Max() const { return _max; }
    int64_t Current() const { return _current; }

    const StatType& GetStatType() const override { return StatType::Of<DateTime>(); }

protected:
    // Ticks outside the date-time range (a damaged store) read as the nearest valid date.
    void ReadPlain(void* out) const override {
        *static_cast<DateTime*>(out) =
            DateTime(std::clamp(Current(), DateTime::MinTicks, DateTime::MaxTicks));
    }
    bool Assign(const void* value) override {
        const int64_t ticks = std::clamp(static_cast<const DateTime*>(value)->Ticks(), Min(), Max());
        if (ticks == Current()) return false;
        _current = ticks;
        return MarkChanged();
    }

private:
    ObscuredLong _min = DateTime::MinTicks;
    ObscuredLong _max = DateTime::MaxTicks;
    ObscuredLong _current;
};
