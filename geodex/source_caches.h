// The three record caches of a map source (index pages, offset pages and
// decoded parts), kept in the handle's arena.
#pragma once

#include <cstdint>

#include "geodex_arena.h"

namespace geodex {

struct PartRead;

struct SourceCaches {
  bool ready = false;
  uint16_t sourceNumber = 0;
  TgxCacheHeader indexPages{};
  TgxCacheHeader offsetPages{};
  TgxCacheHeader parts{};
};

// A cached page: count entries from entry number first.
struct PageRef {
  const uint8_t* data = nullptr;
  uint32_t first = 0;
  uint32_t count = 0;
};

// Sets up the three caches in arena: true, or false when the trees cannot be
// made.
bool initSourceCaches(SourceCaches& caches, TgxArena* arena, uint16_t sourceNumber);
// Removes every entry of the three caches from the arena.
void clearSourceCaches(SourceCaches& caches);

// The cached index page holding entry n.
bool findIndexPage(SourceCaches& caches, uint32_t n, PageRef* out);
// Caches count 12-byte entries from entry first.
bool addIndexPage(SourceCaches& caches, uint32_t first, uint32_t count, const uint8_t* bytes, PageRef* out);
// The cached offset page holding entries n and n + 1.
bool findOffsetPage(SourceCaches& caches, uint32_t n, PageRef* out);
bool addOffsetPage(SourceCaches& caches, uint32_t first, uint32_t count, const uint8_t* bytes, PageRef* out);

// The cached decoded part (key, part), made most recently used.
bool findPart(SourceCaches& caches, uint32_t key, uint16_t part, PartRead* out);
// Decodes a part into the cache (inflating it when compressed): false when
// the arena has no room (*noRoom set, when given) or the zlib stream does not
// give exactly length - 2 bytes.
bool addPart(SourceCaches& caches, uint32_t key, uint16_t part, const uint8_t* stored, bool compressed,
             uint32_t storedLength, uint32_t length, PartRead* out, bool* noRoom = nullptr);
// Removes a part that addPart cached.
void dropPart(SourceCaches& caches, const PartRead& part);

}  // namespace geodex
