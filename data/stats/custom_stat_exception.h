// Raised when a bound of a stat is asked for as a type that has no bounds.
#pragma once

#include <stdexcept>
#include <string>

#include "data/stats/stat_type.h"

class CustomStatException : public std::runtime_error {
public:
    explicit CustomStatException(const StatType& type)
        : std::runtime_error("Given Type: " + type.Name() + " is NOT numerical") {}
};
