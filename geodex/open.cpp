// Adding map sources to a handle: files by path, caller's data through a
// read callback, and (container.cpp) container members.
#include "open.h"
#include "guard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "handle.h"
#include "map_file.h"
#include "map_source.h"

namespace geodex {

namespace {

// Makes room for one more source in the pointer array and the parallel word array, which share one
// capacity. Both new arrays are obtained before either old one is released, so a failed allocation
// returns false with the handle's table still whole.
bool growSourceTable(Geodexer* handle) {
  if (handle->sourceCount < handle->sourceCapacity) return true;
  const int32_t capacity =
      handle->sourceCapacity == 0 ? kInitialSourceCapacity : handle->sourceCapacity + kSourceCapacityStep;
  auto* sources = static_cast<TgxSource**>(std::calloc(capacity, sizeof(TgxSource*)));
  auto* words = static_cast<uint32_t*>(std::calloc(capacity, sizeof(uint32_t)));
  if (!sources || !words) {
    std::free(sources);
    std::free(words);
    return false;
  }
  if (handle->sourceCount > 0) {
    std::memcpy(sources, handle->sources, handle->sourceCount * sizeof(TgxSource*));
    std::memcpy(words, handle->sourceWords, handle->sourceCount * sizeof(uint32_t));
  }
  std::free(handle->sources);
  std::free(handle->sourceWords);
  handle->sources = sources;
  handle->sourceWords = words;
  handle->sourceCapacity = capacity;
  return true;
}

// Must run before the new source is counted: a count of 0 makes the first source's levels replace
// the handle's, while later ones only stretch them. Levels 10 to 20 followed by 5 to 15 give 5 to
// 20. Container members come with takeRect false and leave the rectangle alone.
void widenHandleRange(Geodexer* handle, const TgxSource* source, bool takeRect) {
  const BinRect& r = source->header.rect;
  if (handle->sourceCount == 0) {
    handle->lowLevel = source->lowLevel;
    handle->highLevel = source->highLevel;
    if (takeRect) handle->rect = r;
    return;
  }
  handle->lowLevel = std::min(handle->lowLevel, source->lowLevel);
  handle->highLevel = std::max(handle->highLevel, source->highLevel);
  if (takeRect) {
    handle->rect.x0 = std::min(handle->rect.x0, r.x0);
    handle->rect.y0 = std::min(handle->rect.y0, r.y0);
    handle->rect.x1 = std::max(handle->rect.x1, r.x1);
    handle->rect.y1 = std::max(handle->rect.y1, r.y1);
  }
}

}  // namespace

int32_t memoryStep(Geodexer* handle, int32_t arenaBytes) {
  if (arenaBytes > 0) return giveHeapMemory(handle, arenaBytes);
  return handle->arena ? 1 : GEODEX_ERR_MEMORY;
}

void dropSourcesFrom(Geodexer* handle, int32_t first) {
  while (handle->sourceCount > first) {
    // The reference names the table slot itself, so the final assignment clears the slot and not a
    // local copy. Sources go newest first.
    TgxSource*& source = handle->sources[--handle->sourceCount];
    if (source->file) dropMapFile(source->file);
    source->file = nullptr;
    TgxSrcF2(source);
    source = nullptr;
  }
}

// Takes over how.file at once: each refusal drops it, so callers must not drop it again. The
// source enters the table only after its header is accepted, which keeps the count unchanged on
// failure. With two sources open, success returns 3 and a short header 2, for which refuse records
// no error.
int32_t addSource(Geodexer* handle, NewSource how) {
  auto refuse = [&](TgxSource* source, int32_t result) {
    TgxSrcF2(source);
    if (how.file) dropMapFile(how.file);
    if (result < 0) handle->lastError = result;
    return result;
  };
  if (!growSourceTable(handle)) return refuse(nullptr, GEODEX_ERR_MEMORY);
  TgxSource* source = TgxSrcF1();
  if (!source) return refuse(nullptr, GEODEX_ERR_MEMORY);
  source->owner = handle;
  source->number = handle->sourceCount;
  source->holdsFile = true;
  source->file = how.file;
  source->read = how.file ? readMapFile : how.read;
  source->readContext = how.file ? static_cast<void*>(how.file) : how.context;
  source->member = std::move(how.member);
  HeaderResult r;
  // Caught here because this function still holds the half-built source and its file and can
  // release both; further out they would be lost.
  try {
    r = source->member ? loadMemberHeader(handle, source) : loadHeader(handle, source);
  } catch (const std::bad_alloc&) {
    r = HeaderResult::kNoMemory;
  }
  switch (r) {
    case HeaderResult::kShort: return refuse(source, handle->sourceCount);
    case HeaderResult::kBad: return refuse(source, GEODEX_ERR_HEADER);
    case HeaderResult::kNoMemory: return refuse(source, GEODEX_ERR_MEMORY);
    case HeaderResult::kAccepted: break;
  }
  // A plain source's id counts from 1, its number from 0. The test reads source->member because
  // the move has emptied how.member.
  source->permanentId = source->member ? source->member->permanentId : static_cast<uint16_t>(handle->sourceCount + 1);
  if (!handle->recordWalk) handle->recordWalk = nextWalkRecord;
  TgxSrcF5(source, source->lowLevel, source->highLevel);
  widenHandleRange(handle, source, !source->member);
  handle->sources[handle->sourceCount++] = source;
  return handle->sourceCount;
}

}  // namespace geodex

using namespace geodex;

extern "C" {

int32_t GeodexerOpen(Geodexer* handle, const char* path, int32_t arenaBytes) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return 0;
    handle->lastError = 0;
    if (!path) {
      handle->lastError = GEODEX_ERR_ARGUMENT;
      return 0;
    }
    if (memoryStep(handle, arenaBytes) != 1) return fail(handle, GEODEX_ERR_MEMORY);
    // A path too long for the file record names a file that cannot be opened.
    if (!mapPathFits(path)) {
      handle->lastError = GEODEX_ERR_OPEN;
      return 0;
    }
    TgxMapFile* file = addMapFile(handle, path, handle->sourceCount);
    if (!file) return fail(handle, GEODEX_ERR_MEMORY);
    if (!openMapFile(file)) {
      dropMapFile(file);
      handle->lastError = GEODEX_ERR_OPEN;
      return 0;
    }
    return addSource(handle, NewSource{file, nullptr, nullptr, nullptr});
  });
}

int32_t GeodexerOpenIndirect(Geodexer* handle, void* context, GeodexReadFn read, int32_t arenaBytes) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return 0;
    handle->lastError = 0;
    if (!read) {
      handle->lastError = GEODEX_ERR_ARGUMENT;
      return 0;
    }
    if (memoryStep(handle, arenaBytes) != 1) return fail(handle, GEODEX_ERR_MEMORY);
    return addSource(handle, NewSource{nullptr, read, context, nullptr});
  });
}

// Only a handle without an arena can get an error here: a null buffer, a size below 1 or a refused
// buffer then gives GEODEX_ERR_MEMORY. Once an arena exists the buffer is extra room, and the
// result is 1 whether or not it was taken.
int32_t GeodexerAddBuffer(Geodexer* handle, void* buffer, int32_t bytes) {
  if (!handleIsValid(handle)) return 1;
  if (!handle->arena) {
    if (bytes < 1 || !buffer || giveArenaMemory(handle, buffer, static_cast<uint32_t>(bytes)) != 1)
      return GEODEX_ERR_MEMORY;
  } else if (bytes >= 1 && buffer) {
    giveArenaMemory(handle, buffer, static_cast<uint32_t>(bytes));
  }
  return 1;
}

}  // extern "C"
