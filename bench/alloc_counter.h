// Counts heap allocations made through the global operator new, so a benchmark can report
// how many a steady-state frame makes.
#pragma once

#include <cstdint>

namespace alloc_counter {
uint64_t Count();
}
