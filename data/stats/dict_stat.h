// A dictionary kept as the JSON text of an ObservableDict; any change of it marks the stat dirty
// and refreshes the text. Read it with Get<ObservableDict<K, V>>() and change it directly.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "data/stats/observable_dict.h"
#include "data/stats/string_stat.h"

template <typename K, typename V>
class DictStat : public StringStat {
public:
    using Dict = ObservableDict<K, V>;

    // Empty text is an empty dictionary. Throws std::invalid_argument for text that is not the
    // dictionary's JSON form (the defaults are the program's own).
    explicit DictStat(const std::string& current) : StringStat(current) {
        std::string error;
        auto pairs =
            current.empty() ? std::vector<typename Dict::Pair>{} : Dict::PairsFromJson(current, &error);
        if (!pairs)
            throw std::invalid_argument("dictionary stat default \"" + current +
                                        "\" is not a dictionary: " + error);
        Adopt(*pairs);
        SetCurrent(_observableDict->ToJson());
    }
    ~DictStat() override { Release(); }

    Dict& Dictionary() { return *_observableDict; }

    const StatType& GetStatType() const override { return StatType::Of<Dict>(); }
    void ValidateType(const StatType& type) const override {
        if (!type.NameContains("ObservableDict")) throw InvalidCastError();
    }

    bool Reconstruct(const std::string& value) override {
        auto pairs = Dict::PairsFromJson(value);
        if (!pairs) return false;
        SetCurrent(value);
        Release();
        Adopt(*pairs);
        return true;
    }

protected:
    void* ContainerFor(const StatType& type) override {
        if (!(type == GetStatType())) throw InvalidCastError();
        return _observableDict.get();
    }
    // A dictionary is changed through its own operations, never replaced by a set.
    bool SetErased(const StatType& type, const void*) override {
        ValidateType(type);
        throw InvalidCastError();
    }

private:
    std::unique_ptr<Dict> _observableDict;

    void Adopt(const std::vector<typename Dict::Pair>& pairs) {
        _observableDict = std::make_unique<Dict>(pairs);
        _observableDict->Changed.Subscribe(this, &DictStat::ObservableDictOnChanged);
    }
    void Release() {
        if (_observableDict) _observableDict->Changed.Unsubscribe(this, &DictStat::ObservableDictOnChanged);
    }
    void ObservableDictOnChanged() {
        SetCurrent(_observableDict->ToJson());
        SetIsDirty(true);
    }
};
