/*
 * Builds and tears down the handle, feeds its arena with memory, and gives C callers access to its
 * settings and source table. A handle comes either from the heap or from the front of a caller's
 * buffer, and both ways run the same constructor and end in GeodexerDestroy. Arena memory may
 * arrive later through giveHeapMemory, which passes it to giveArenaMemory; the block buffer is
 * taken from the first memory with room for it. The exports check the handle's magic before
 * touching its fields, and many report through the shared lastError.
 */
#include "handle.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "arena_memory.h"
#include "map_file.h"
#include "map_source.h"
#include "query.h"

Geodexer::Geodexer() {
  using namespace geodex;
  for (int i = 0; i < kChainClasses; ++i) chainIndicators[i] = i == kChainClasses - 1 ? 0 : kChainDefault;
  static constexpr int32_t kWorkBufferBytes[kWorkBuffers] = {60, 510, 2510};
  for (int i = 0; i < kWorkBuffers; ++i) workBuffers[i] = static_cast<char*>(std::calloc(1, kWorkBufferBytes[i]));
  // The work buffers exist all together or not at all: if one allocation fails the others are
  // freed, and workSizes keeps its zeros to match the null pointers.
  if (!workBuffers[0] || !workBuffers[1] || !workBuffers[2]) {
    for (char*& b : workBuffers) {
      std::free(b);
      b = nullptr;
    }
  } else {
    std::memcpy(workSizes, kWorkBufferBytes, sizeof workSizes);
  }
  // Replaces the field's default minCost of 0 with kNoCost and brings attrCycle to 1.
  clearRouteAttrInterp(this);
  query = newQueryState();
}

namespace geodex {

namespace {

constexpr uint32_t kAllClassesReset = 0xf00;

// Leaves block.data null when the arena has no room, which giveArenaMemory takes as the sign to
// try again.
void takeBlockBuffer(Geodexer* handle) {
  handle->block.data = static_cast<uint8_t*>(TgxTagT4(handle->arena, kBlockBytes, 0));
  handle->block.empty();
}

// Class index of a chain-indicator selector: S 5, R 4, B 3, '0'-'2' 0-2,
// any other byte as its own value.
uint32_t chainClass(uint32_t classChar) {
  // Only the low byte counts. Bytes 0 to 5 thus select a class directly, while a character such as
  // '3' comes back as 51 and is refused by GeodexerChainInd.
  const uint8_t c = static_cast<uint8_t>(classChar);
  switch (c) {
    case 'S':
    case 's': return 5;
    case 'R':
    case 'r': return 4;
    case 'B':
    case 'b': return 3;
    case '0':
    case '1':
    case '2': return c - '0';
    default: return c;
  }
}

}  // namespace

bool handleIsValid(const Geodexer* handle) { return handle && handle->magic == GEODEX_MAGIC; }

// Can return an error after the arena has accepted the memory, when the block buffer still finds
// no room; the buffer then remains part of the arena and must stay allocated.
int32_t giveArenaMemory(Geodexer* handle, void* buffer, uint32_t bytes) {
  if (handle->arena) {
    if (TgxTagT2(handle->arena, buffer, bytes) != 1) return GEODEX_ERR_MEMORY;
  } else {
    handle->arena = TgxTagT1(buffer, bytes);
    if (!handle->arena) return GEODEX_ERR_MEMORY;
  }
  // A handle made in too small a buffer gets its block buffer from the
  // first memory that has room for it.
  if (!handle->block.data) takeBlockBuffer(handle);
  return handle->block.data ? 1 : GEODEX_ERR_MEMORY;
}

int32_t giveHeapMemory(Geodexer* handle, int32_t bytes) {
  // Room in the list first, so that the memory is never taken without a
  // record of it to free.
  handle->arenaMemory.reserve(handle->arenaMemory.size() + 1);
  void* memory = takeArenaMemory(static_cast<size_t>(bytes));
  if (!memory) return GEODEX_ERR_MEMORY;
  // Recorded before the arena gets it, so a failure in giveArenaMemory still leaves the memory
  // listed for GeodexerDestroy to free.
  handle->arenaMemory.push_back(memory);
  return giveArenaMemory(handle, memory, static_cast<uint32_t>(bytes));
}

void clearRouteAttrInterp(Geodexer* handle) {
  handle->featAttrFn = nullptr;
  handle->segAttrFn = nullptr;
  handle->attrContext = 0;
  handle->minCost = kNoCost;
  // Counts every change of the interpretation, so that a client can compare fTgxRdrRouteAttrCycle
  // with a number it kept to learn that earlier costs may be out of date.
  ++handle->attrCycle;
}

void setRouteAttrInterp(Geodexer* handle, GeodexFeatAttrFn feature, GeodexSegAttrFn segment, uintptr_t context,
                        int32_t minCost) {
  handle->featAttrFn = feature;
  handle->segAttrFn = segment;
  handle->attrContext = context;
  handle->minCost = minCost;
  ++handle->attrCycle;
}

}  // namespace geodex

using namespace geodex;

extern "C" {

Geodexer* GeodexerCreate(const char*, const char*) {
  Geodexer* handle = new (std::nothrow) Geodexer();
  // A handle without its query state could never run a query.
  if (handle && !handle->query) {
    GeodexerDestroy(handle);
    return nullptr;
  }
  return handle;
}

// The handle itself is the first thing taken from the arena, so the caller's buffer must outlive
// it. A buffer with no room left for the block buffer still yields a handle.
Geodexer* GeodexerCreateWithBuffer(void* buffer, int32_t bytes, const char*, const char*) {
  if (!buffer || bytes < 1) return nullptr;
  TgxArena* arena = TgxTagT1(buffer, static_cast<uint32_t>(bytes));
  if (!arena) return nullptr;
  void* room = TgxTagT4(arena, sizeof(Geodexer), 0);
  if (!room) return nullptr;
  auto* handle = new (room) Geodexer();
  handle->arena = arena;
  handle->livesInArena = 1;
  if (!handle->query) {
    GeodexerDestroy(handle);
    return nullptr;
  }
  takeBlockBuffer(handle);
  return handle;
}

// Also takes a handle whose construction only half succeeded: the source and file loops then find
// nothing, and free accepts the null pointers.
void GeodexerDestroy(Geodexer* handle) {
  if (!handleIsValid(handle)) return;
  for (int32_t i = handle->sourceCount - 1; i >= 0; --i) {
    TgxSource* source = handle->sources[i];
    // The file goes before its source, and the pointer is cleared so that TgxSrcF2 does not meet a
    // file already dropped. Files that no source named are dropped by the loop that follows.
    if (source->file) dropMapFile(source->file);
    source->file = nullptr;
    TgxSrcF2(source);
  }
  while (handle->files) dropMapFile(handle->files);
  std::free(handle->sources);
  std::free(handle->sourceWords);
  for (char* b : handle->workBuffers) std::free(b);
  deleteQueryState(handle->query);
  handle->query = nullptr;
  handle->cacheAccesses = handle->cacheReads = 0;
  handle->magic = 0;
  // The heap memory given to the arena goes last: the arena lives in it.
  std::vector<void*> memory = std::move(handle->arenaMemory);
  // A handle inside a caller's buffer gets only its destructor run, as delete would hand the heap
  // a pointer it never gave out.
  if (handle->livesInArena) {
    handle->~Geodexer();
    handle->magic = 0;
  } else {
    delete handle;
  }
  for (void* m : memory) releaseArenaMemory(m);
}

int32_t GeodexerError(Geodexer* handle) { return handleIsValid(handle) ? handle->lastError : GEODEX_ERR_ARGUMENT; }

void GeodexerSetBlockRead(Geodexer* handle, int32_t kilobytes) {
  if (!handleIsValid(handle)) return;
  // Clamps to 0 through 65536: -5 becomes 0 and 100000 becomes 65536.
  handle->blockReadKb = kilobytes < 1 ? 0 : kilobytes > kMaxBlockReadKb ? kMaxBlockReadKb : kilobytes;
}

void GeodexerSetOverlapClip(Geodexer* handle, int32_t on) {
  if (!handleIsValid(handle)) return;
  handle->overlapClip = on < 1 ? 1 : 0;
}

void GeodexerGetCacheCnt(Geodexer* handle, uint32_t* accesses, uint32_t* reads) {
  if (!handleIsValid(handle)) return;
  if (accesses) *accesses = handle->cacheAccesses;
  if (reads) *reads = handle->cacheReads;
}

void GeodexerResetCacheCnt(Geodexer* handle) {
  if (!handleIsValid(handle)) return;
  handle->cacheAccesses = handle->cacheReads = 0;
}

int32_t GeodexerRegisterQualFn(Geodexer* handle, GeodexQualFn callback, uintptr_t context) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  handle->qualFn = callback;
  handle->qualContext = context;
  handle->lastError = 0;
  return 1;
}

// Takes all four functions or none: one null leaves the earlier set in place.
int32_t GeodexerRegisterEditFunctions(Geodexer* handle, GeodexEditFn f1, GeodexEditFn f2, GeodexEditFn f3,
                                      GeodexEditFn f4) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  if (!f1 || !f2 || !f3 || !f4) return fail(handle, GEODEX_ERR_ARGUMENT);
  handle->editFunctions[0] = f1;
  handle->editFunctions[1] = f2;
  handle->editFunctions[2] = f3;
  handle->editFunctions[3] = f4;
  return 1;
}

// Returns the limit in force, which is at least 1, and closes no file that is already open.
int32_t GeodexerResetFileLimit(Geodexer* handle, int32_t n) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  handle->fileLimit = n < 1 ? 1 : n;
  return handle->fileLimit;
}

void GeodexerChainInd(Geodexer* handle, uint32_t classChar, int32_t value) {
  if (!handleIsValid(handle)) return;
  const uint32_t index = chainClass(classChar);
  if (index >= kChainClasses) {
    handle->lastError = GEODEX_ERR_ARGUMENT;
    return;
  }
  const uint32_t bits = static_cast<uint32_t>(value) & kAllClassesReset;
  // Only bits 8 to 11 of value count: 0x2ff stores 0x200, while 0x0ff leaves no bits and restores
  // the constructor's default, 0 for the last class and 256 for the others.
  handle->chainIndicators[index] = bits ? bits : (index == kChainClasses - 1 ? 0 : kChainDefault);
}

int32_t fTgxRdrNSources(Geodexer* handle) {
  if (!handleIsValid(handle)) return -1;
  handle->lastError = 0;
  return handle->sourceCount;
}

int32_t fTgxRdrMinCost(Geodexer* handle) {
  if (!handleIsValid(handle)) return -1;
  handle->lastError = 0;
  return handle->minCost;
}

int32_t fTgxRdrRouteAttrCycle(Geodexer* handle) { return handleIsValid(handle) ? handle->attrCycle : -1; }

int32_t fTgxRdrSourceLevelMask(Geodexer* handle, int32_t source) {
  if (!handleIsValid(handle) || source < 0 || source >= handle->sourceCount) return -1;
  return static_cast<int32_t>(handle->sources[source]->header.allLevelMasks());
}

int32_t SrcPermID2Num(Geodexer* handle, uint32_t permanentId) {
  if (!handleIsValid(handle)) return -1;
  for (int32_t i = 0; i < handle->sourceCount; ++i)
    if (handle->sources[i]->permanentId == permanentId) return i;
  return -1;
}

// Returns 0 for a bad index, so a source whose permanent ID is 0 looks the same to the caller.
uint32_t SrcNum2PermID(Geodexer* handle, int32_t index) {
  if (!handleIsValid(handle) || index < 0 || index >= handle->sourceCount) return 0;
  return handle->sources[index]->permanentId;
}

// Compares just the low 16 bits, so 0x20003 finds the file numbered 3; if several match, the one
// opened first wins.
TgxMapFile* SrcFindSourceByFeatSource(Geodexer* handle, uint32_t source) {
  if (!handleIsValid(handle)) return nullptr;
  for (TgxMapFile* f = handle->files; f; f = f->next)
    if (static_cast<uint32_t>(f->sourceNumber) == (source & 0xffff)) return f;
  return nullptr;
}

}  // extern "C"
