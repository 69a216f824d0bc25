/*
 * Puts one shared countdown in front of the process's C and C++ allocation calls. Each counted
 * request asks refuseThisOne first and, unless it is the chosen one, goes on to the sanitizer's
 * allocator or the C library's. Arming sets the countdown, and disarming clears it and reports
 * whether the refusal happened. Frees are not counted and go back to the same underlying
 * allocator.
 */
#include "alloc_failer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Allocations left until the refused one; 0 while disarmed.
std::atomic<uint64_t> countdown{0};
// Set when the countdown runs out, and kept until the failer is disarmed or armed again.
std::atomic<bool> refused{false};

// Counts one allocation: true when it is the one to refuse (errno is then
// ENOMEM, as the C allocator leaves it).
bool refuseThisOne() {
  uint64_t left = countdown.load(std::memory_order_relaxed);
  // Stopping at 0 keeps the unsigned count from wrapping, which would arm the failer again. Armed
  // with 3, the count goes 3 to 2, 2 to 1, then 1 to 0, and that third request is refused.
  while (left != 0) {
    // A failed exchange reloads left, so threads allocating at once each take a different number
    // and just one of them sees 1.
    if (countdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
      if (left != 1) return false;
      refused.store(true, std::memory_order_relaxed);
      errno = ENOMEM;
      return true;
    }
  }
  return false;
}

}  // namespace

// The allocator behind this one: the sanitizer runtime's when the binary has
// one (it keeps tracking every block for its leak and overflow checks), else
// the C library's.
extern "C" {
// Weak symbols have a null address when no sanitizer runtime defines them, so callers test the
// address before the call.
void* __interceptor_malloc(size_t) __attribute__((weak));
void* __interceptor_calloc(size_t, size_t) __attribute__((weak));
void* __interceptor_realloc(void*, size_t) __attribute__((weak));
void __interceptor_free(void*) __attribute__((weak));
int __interceptor_posix_memalign(void**, size_t, size_t) __attribute__((weak));
// Calling plain malloc from here would come back into the replacements below; these entry points
// do not.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {

void* nextMalloc(size_t bytes) { return __interceptor_malloc ? __interceptor_malloc(bytes) : __libc_malloc(bytes); }

void* allocateOrNull(size_t bytes) { return refuseThisOne() ? nullptr : nextMalloc(bytes); }

void* allocateAlignedOrNull(size_t bytes, std::align_val_t alignment) {
  if (refuseThisOne()) return nullptr;
  // posix_memalign accepts only multiples of the pointer size, so with 8-byte pointers an
  // alignment of 4 becomes 8.
  const size_t a = std::max(static_cast<size_t>(alignment), sizeof(void*));
  if (!__interceptor_posix_memalign) return __libc_memalign(a, bytes == 0 ? 1 : bytes);
  void* p = nullptr;
  return __interceptor_posix_memalign(&p, a, bytes == 0 ? 1 : bytes) == 0 ? p : nullptr;
}

// operator new's loop: the new-handler may free memory and try again.
template <typename Allocate>
void* allocateOrThrow(Allocate allocate) {
  // Each turn is counted as a new allocation. After a refusal the countdown is 0, so a retry
  // following the handler is not refused again.
  for (;;) {
    if (void* p = allocate()) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

namespace kavio_test {

// Passing 0 leaves the failer disarmed.
void failNthAllocation(uint64_t nth) {
  refused.store(false, std::memory_order_relaxed);
  countdown.store(nth, std::memory_order_relaxed);
}

bool disarmAllocationFailure() {
  countdown.store(0, std::memory_order_relaxed);
  // The exchange also clears the flag, so a second call in a row returns false.
  return refused.exchange(false, std::memory_order_relaxed);
}

}  // namespace kavio_test

// ---- The C allocator ------------------------------------------------------

extern "C" {

void* malloc(size_t bytes) { return allocateOrNull(bytes); }

void* calloc(size_t count, size_t size) {
  if (refuseThisOne()) return nullptr;
  return __interceptor_calloc ? __interceptor_calloc(count, size) : __libc_calloc(count, size);
}

void* realloc(void* p, size_t bytes) {
  // As with any failed realloc, the old block stays valid and still belongs to the caller.
  if (refuseThisOne()) return nullptr;
  return __interceptor_realloc ? __interceptor_realloc(p, bytes) : __libc_realloc(p, bytes);
}

void free(void* p) {
  if (__interceptor_free)
    __interceptor_free(p);
  else
    __libc_free(p);
}

}  // extern "C"

// ---- operator new and delete ----------------------------------------------

void* operator new(size_t bytes) {
  // operator new must return a non-null pointer even for zero bytes, hence the 1.
  return allocateOrThrow([&] { return allocateOrNull(bytes == 0 ? 1 : bytes); });
}
void* operator new[](size_t bytes) { return operator new(bytes); }
// A refusal is returned as null directly, without running the new-handler.
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return allocateOrNull(bytes == 0 ? 1 : bytes); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return allocateOrNull(bytes == 0 ? 1 : bytes); }
void* operator new(size_t bytes, std::align_val_t alignment) {
  return allocateOrThrow([&] { return allocateAlignedOrNull(bytes, alignment); });
}
void* operator new[](size_t bytes, std::align_val_t alignment) { return operator new(bytes, alignment); }
void* operator new(size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateAlignedOrNull(bytes, alignment);
}
void* operator new[](size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateAlignedOrNull(bytes, alignment);
}

// Memory from the aligned forms can also be released with free, so every delete ends there.
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { free(p); }
