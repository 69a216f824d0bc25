// C exports of the memory arena.
#include "arena.h"

using geodex::Arena;

namespace {

// Common path of the exports that act on one payload. Only the handle is checked here; the payload
// goes on as it came, because the Arena methods look it up through blockOf and answer for a bad
// one themselves. The operation's result is returned unchanged.
template <typename Operation>
std::int32_t onBlock(TgxArena* handle, void* payload, Operation operation) {
  Arena* arena = Arena::fromHandle(handle);
  return arena != nullptr ? operation(*arena, payload) : TGX_ARENA_BAD_ARGUMENT;
}

}  // namespace

extern "C" {

// The arena object is built inside buffer itself, so the buffer must stay in place for as long as
// the handle is used.
TgxArena* TgxTagT1(void* buffer, uint32_t bytes) {
  Arena* arena = Arena::create(buffer, bytes);
  return arena != nullptr ? arena->handle() : nullptr;
}

int32_t TgxTagT2(TgxArena* handle, void* buffer, uint32_t bytes) {
  Arena* arena = Arena::fromHandle(handle);
  return arena != nullptr ? arena->addMemory(buffer, bytes) : TGX_ARENA_BAD_ARGUMENT;
}

void* TgxTagT3(TgxArena* handle, uint32_t bytes, const TgxEvictCallback* callback) {
  Arena* arena = Arena::fromHandle(handle);
  return arena != nullptr ? arena->allocate(bytes, callback, false) : nullptr;
}

void* TgxTagT4(TgxArena* handle, uint32_t bytes, uint32_t word) {
  Arena* arena = Arena::fromHandle(handle);
  return arena != nullptr ? arena->allocate(bytes, nullptr, true, word) : nullptr;
}

// A result of 1 does not prove that the block is free: when it has a callback, release leaves the
// freeing to it, and it may report success while keeping the block.
int32_t TgxTagT5(TgxArena* handle, void* payload) {
  return onBlock(handle, payload, [](Arena& a, void* p) { return a.release(p); });
}

int32_t TgxTagT6(TgxArena* handle, void* payload) {
  return onBlock(handle, payload, [](Arena& a, void* p) { return a.lock(p); });
}

int32_t TgxTagT7(TgxArena* handle, void* payload) {
  return onBlock(handle, payload, [](Arena& a, void* p) { return a.addUser(p); });
}

int32_t TgxTagT8(TgxArena* handle, void* payload) {
  return onBlock(handle, payload, [](Arena& a, void* p) { return a.unlock(p); });
}

int32_t TgxTagT9(TgxArena* handle, void* payload) {
  return onBlock(handle, payload, [](Arena& a, void* p) { return a.dropUser(p); });
}

// where must be 1 (newest end) or -1 (oldest end); touchBlock refuses other values.
int32_t TgxTagT10(TgxArena* handle, void* payload, int32_t where) {
  return onBlock(handle, payload, [where](Arena& a, void* p) { return a.touch(p, where); });
}

// 0 means that no block could be evicted, which is not an error.
int32_t TgxTagT11(TgxArena* handle) {
  Arena* arena = Arena::fromHandle(handle);
  return arena != nullptr ? arena->evictOne() : TGX_ARENA_BAD_ARGUMENT;
}

int32_t TgxTagT12(TgxArena* handle, void* payload) {
  return onBlock(handle, payload, [](Arena& a, void* p) { return a.clearCallback(p); });
}

int32_t TgxTagT13(TgxArena* handle) {
  Arena* arena = Arena::fromHandle(handle);
  return arena != nullptr ? arena->availableBytes() : TGX_ARENA_BAD_ARGUMENT;
}

}  // extern "C"
