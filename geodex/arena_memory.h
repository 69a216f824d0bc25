// Heap memory for the arenas of handles that take it from the process heap.
#pragma once

#include <cstddef>

namespace geodex {

// A block of at least bytes bytes, or null. The memory of the last handle
// destroyed is taken again when it is large enough and not more than twice
// as large: its pages are mapped already, while a fresh block of tens of
// megabytes faults its pages in one by one as the cache fills it.
void* takeArenaMemory(size_t bytes);
// Gives a block from takeArenaMemory back: it is kept for the next handle,
// and the block kept before it goes back to the heap.
void releaseArenaMemory(void* memory);

}  // namespace geodex
