// A list kept as the JSON text of an ObservableList; any change of the list marks the stat dirty
// and refreshes the text. Read it with Get<ObservableList<T>>() and change the list itself.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "data/stats/observable_list.h"
#include "data/stats/string_stat.h"

template <typename T>
class ListStat : public StringStat {
public:
    // Empty text is an empty list; a bare JSON array is taken as the list's items. Throws
    // std::invalid_argument for text that is neither (the defaults are the program's own).
    explicit ListStat(const std::string& current) : StringStat(current) {
        std::string text = current;
        if (!text.empty() && text.find("_list") == std::string::npos) text = "{\"_list\" : " + text + "}";
        std::string error;
        auto items = text.empty() ? std::vector<T>{} : ObservableList<T>::ItemsFromJson(text, &error);
        if (!items)
            throw std::invalid_argument("list stat default \"" + current + "\" is not a list: " + error);
        Adopt(std::move(*items));
        SetCurrent(_observableList->ToJson());
    }
    ~ListStat() override { Release(); }

    ObservableList<T>& List() { return *_observableList; }

    const StatType& GetStatType() const override { return StatType::Of<ObservableList<T>>(); }
    void ValidateType(const StatType& type) const override {
        if (!type.NameContains("ObservableList")) throw InvalidCastError();
    }

    bool Reconstruct(const std::string& value) override {
        auto items = ObservableList<T>::ItemsFromJson(value);
        if (!items) return false;
        SetCurrent(value);
        Release();
        Adopt(std::move(*items));
        return true;
    }

protected:
    void* ContainerFor(const StatType& type) override {
        if (!(type == GetStatType())) throw InvalidCastError();
        return _observableList.get();
    }
    // A list is changed through its own operations, never replaced by a set.
    bool SetErased(const StatType& type, const void*) override {
        ValidateType(type);
        throw InvalidCastError();
    }

private:
    std::unique_ptr<ObservableList<T>> _observableList;

    void Adopt(std::vector<T> items) {
        _observableList = std::make_unique<ObservableList<T>>(std::move(items));
        _observableList->Changed.Subscribe(this, &ListStat::ObservableListOnChanged);
    }
    void Release() {
        if (_observableList) _observableList->Changed.Unsubscribe(this, &ListStat::ObservableListOnChanged);
    }
    // The text first, so listeners of Changed already read the new text.
    void ObservableListOnChanged() {
        SetCurrent(_observableList->ToJson());
        SetIsDirty(true);
    }
};
