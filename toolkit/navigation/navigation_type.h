// Where a popup request joins the waiting line: Stack entries go before all Queue entries.
#pragma once

#include <cstdint>

enum class NavigationType : uint8_t { Queue = 0, Stack = 1 };
