// Adding sources to a handle.
#pragma once

#include <cstdint>
#include <memory>

#include "container_format.h"
#include "geodex.h"

namespace geodex {

// How a new source reads: through its map file, or through the caller's
// function; a container member also brings its parsed entry (owned by the
// source from here on).
struct NewSource {
  TgxMapFile* file;
  GeodexReadFn read;
  void* context;
  std::unique_ptr<MemberDescriptor> member;
};

// The memory step of an open: arenaBytes > 0 are taken from the heap for
// the arena; otherwise the handle must have one. 1, or -3.
int32_t memoryStep(Geodexer* handle, int32_t arenaBytes);
// Closes the sources from index first on (the ones an open added).
void dropSourcesFrom(Geodexer* handle, int32_t first);
// Adds a source: the new source count; the unchanged count for a header
// shorter than 126 bytes; -3 or -5 (also in the last error). A refused
// source's file record is dropped.
int32_t addSource(Geodexer* handle, NewSource how);

}  // namespace geodex
