// Counts the allocations Bullet makes through its own hook (not operator new), so a benchmark
// can report those of a steady-state step beside alloc_counter's.
#pragma once

#include <cstdint>

namespace bullet_alloc_counter {
uint64_t Count();
}
