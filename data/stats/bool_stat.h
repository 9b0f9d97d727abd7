// A yes/no stat (a setting, a one-time flag).
#pragma once

#include "data/stats/base_stat.h"
#include "platform/storage/obscured_prefs.h"

// Holds one flag that the base's Get and Set reach through ReadPlain and Assign, once the
// requested type has proved to be bool.
class BoolStat : public BaseStat {
public:
    explicit BoolStat(bool current) : _current(current) {}

    bool Current() const { return _current; }
    const StatType& GetStatType() const override { return StatType::Of<bool>(); }

protected:
    void ReadPlain(void* out) const override { *static_cast<bool*>(out) = Current(); }
    bool Assign(const void* value) override {
        const bool v = *static_cast<const bool*>(value);
        // Setting true over true leaves the dirty flag as it was.
        if (v == Current()) return false;
        _current = v;
        // Comes after the store, since Changed handlers run inside this call and may read Current.
        return MarkChanged();
    }

private:
    ObscuredBool _current;
};
