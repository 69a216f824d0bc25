// A test-only allocation failer. Linked into a test binary, it replaces the
// global operator new and delete in every form and puts itself in front of
// malloc, calloc, realloc and free for the whole process (the engine
// libraries, zlib and the sanitizer runtime's allocator behind it), so that
// one chosen allocation can be refused.
//
// Allocations are counted only while the failer is armed, so the test
// framework's own allocations between two runs do not shift the count.
#pragma once

#include <cstdint>

namespace kavio_test {

// Arms the failer: the nth allocation from now (1 = the next one) fails, as
// malloc returning null or operator new throwing std::bad_alloc; the ones
// after it succeed again.
void failNthAllocation(uint64_t nth);

// Disarms the failer: true when the armed allocation was refused.
bool disarmAllocationFailure();

}  // namespace kavio_test
