// A model object kept as its JSON text (T derives from IObservableModel and is a JSON record);
// the model's PropertyChanged marks the stat dirty and refreshes the text.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "data/stats/observable_model.h"
#include "data/stats/string_stat.h"
#include "platform/core/json_serializer.h"

template <typename T>
class ObjectStat : public StringStat {
    static_assert(std::is_base_of_v<IObservableModel, T>, "an object stat holds an IObservableModel");

public:
    // Empty text gives a default model. Throws std::invalid_argument for text that is not the
    // model's JSON (the defaults are the program's own).
    explicit ObjectStat(const std::string& current) : StringStat(current) {
        auto model = Read(current);
        if (!model)
            throw std::invalid_argument("object stat default \"" + current + "\" is not a " +
                                        StatTypeName<T>::Get());
        Adopt(std::move(model));
    }
    ~ObjectStat() override { Release(); }

    T& ObjectModel() { return *_objectModel; }

    const StatType& GetStatType() const override { return StatType::Of<IObservableModel>(); }

    bool Reconstruct(const std::string& value) override {
        auto model = Read(value);
        if (!model) return false;
        SetCurrent(value);
        Release();
        Adopt(std::move(model));
        return true;
    }

protected:
    void* ContainerFor(const StatType&) override {
        return static_cast<IObservableModel*>(_objectModel.get());
    }
    // A model (compared by its JSON) or the JSON text of one.
    bool SetErased(const StatType& type, const void* value) override {
        if (type == StatType::Of<T>()) return SerializeObject(*static_cast<const T*>(value));
        if (type == StatType::Of<std::string>()) return ParseString(*static_cast<const std::string*>(value));
        throw InvalidCastError("Cannot cast value of type " + type.Name() + " to type " +
                               StatTypeName<T>::Get());
    }

private:
    std::unique_ptr<T> _objectModel;

    static std::unique_ptr<T> Read(const std::string& text) {
        if (text.empty()) return std::make_unique<T>();
        auto model = FromJson<T>(text);
        return model ? std::make_unique<T>(std::move(*model)) : nullptr;
    }
    void Adopt(std::unique_ptr<T> model) {
        _objectModel = std::move(model);
        _objectModel->PropertyChanged.Subscribe(this, &ObjectStat::OnPropertyChanged);
    }
    void Release() {
        if (_objectModel) _objectModel->PropertyChanged.Unsubscribe(this, &ObjectStat::OnPropertyChanged);
    }
    bool SerializeObject(const T& value) {
        if (&value == _objectModel.get()) return false;
        std::string text = ToJson(value);
        if (text == Current()) return false;
        Release();
        Adopt(std::make_unique<T>(value));
        SetCurrent(text);
        return MarkChanged();
    }
    // Text that is not the model's JSON is refused with InvalidCastError, the model unchanged.
    bool ParseString(const std::string& text) {
        if (text == Current()) return false;
        auto model = Read(text);
        if (!model) throw InvalidCastError("\"" + text + "\" is not the JSON of a " + StatTypeName<T>::Get());
        Release();
        Adopt(std::move(model));
        SetCurrent(text);
        return MarkChanged();
    }
    void OnPropertyChanged() {
        SetCurrent(ToJson(*_objectModel));
        SetIsDirty(true);
    }
};
