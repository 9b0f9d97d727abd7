// A model object that announces its own changes; an ObjectStat stores it as JSON and an
// observable container watches it when it holds it by shared pointer.
#pragma once

#include "data/stats/stat_type.h"
#include "platform/core/event.h"

class IObservableModel {
public:
    // Raised by the model after it changed one of its fields.
    Event<> PropertyChanged;

    IObservableModel() = default;
    // A copy is a new model: listeners of the original are not carried over.
    IObservableModel(const IObservableModel&) {}
    IObservableModel& operator=(const IObservableModel&) { return *this; }
    virtual ~IObservableModel() = default;
};

template <>
struct StatTypeName<IObservableModel> {
    static std::string Get() { return "IObservableModel"; }
};
