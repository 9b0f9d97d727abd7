/*
 * Points Bullet's aligned allocator at malloc and free during static initialisation and counts the
 * allocations, not the frees, in a plain non-atomic counter.
 */
#include "bullet_alloc_counter.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstdlib>

namespace {
uint64_t g_allocations = 0;
void* CountedAlloc(size_t size) {
    ++g_allocations;
    return std::malloc(size);
}
void CountedFree(void* p) { std::free(p); }
const bool g_hooked = [] {
    btAlignedAllocSetCustom(CountedAlloc, CountedFree);
    return true;
}();
}  // namespace

uint64_t bullet_alloc_counter::Count() { return g_allocations; }
