// A text stat, and the base of the stats kept as JSON text (lists, dictionaries, models), which
// rebuild themselves from a stored text through Reconstruct.
#pragma once

#include <string>

#include "data/stats/base_stat.h"
#include "platform/storage/obscured_prefs.h"

class StringStat : public BaseStat {
public:
    explicit StringStat(std::string current) : _current(current) {}

    std::string Current() const { return _current.Value(); }
    const StatType& GetStatType() const override { return StatType::Of<std::string>(); }

    // Rebuilds the stat from a stored text; false when the text does not read as the stat's
    // content, which is then left as it was. A plain text stat has nothing to rebuild.
    virtual bool Reconstruct(const std::string& /*value*/) { return true; }

protected:
    void SetCurrent(const std::string& text) { _current = text; }
    void ReadPlain(void* out) const override { *static_cast<std::string*>(out) = Current(); }
    bool Assign(const void* value) override {
        const std::string& v = *static_cast<const std::string*>(value);
        if (_current == v) return false;
        _current = v;
        return MarkChanged();
    }

private:
    ObscuredString _current;
};
