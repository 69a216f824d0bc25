// The record caches of a map source: index pages, offset pages and decoded
// record parts, each a tree of entries that live in arena blocks and leave
// through the cache's eviction callback. Layout: docs/geodex-arena.md.
#pragma once

#include <cstdint>

#include "geodex_arena.h"

namespace geodex {

inline constexpr std::uint32_t kIndexPageEntries = 170;
inline constexpr std::uint32_t kIndexEntryBytes = 12;
inline constexpr std::uint32_t kOffsetPageEntries = 512;
inline constexpr std::uint32_t kOffsetBytes = 4;

// Entry headers. The data follows the header directly. On a 64-bit host the
// tree node alone takes 32 bytes, so the headers are 48 bytes rather than 32.
struct PageEntry {
  FcBtiNode node;
  std::uint32_t firstEntry;
  std::uint32_t entryCount;
  std::uint16_t source;
};

struct DecodedPartEntry {
  FcBtiNode node;
  std::uint32_t recordKey;
  std::uint16_t source;
  std::uint16_t part;
  std::uint32_t storedLength;
  void* annexes;  // head of the annex blocks attached to this part
};

// The file bytes of a page: index entries of 12 bytes or u32 offsets, as read.
inline const std::uint8_t* pageBytes(const PageEntry* page) { return reinterpret_cast<const std::uint8_t*>(page + 1); }
// The decoded part: its u16 length and the rest of its bytes.
inline const std::uint8_t* partBytes(const DecodedPartEntry* part) {
  return reinterpret_cast<const std::uint8_t*>(part + 1);
}

// Orders (source, first entry, entry count) with the numbers taken as signed.
std::int32_t comparePages(const void* probe, const void* entry, std::uintptr_t context);
// Orders (record key, part); each source has its own cache.
std::int32_t compareDecodedParts(const void* probe, const void* entry, std::uintptr_t context);

// Cache callbacks, called as (a, b, cache): a null inserts b; both set moves
// the entry from a to b; b null evicts the entry whose block is a.
std::int32_t pageCacheCallback(void* a, void* b, std::uintptr_t cache);
std::int32_t decodedPartCacheCallback(void* a, void* b, std::uintptr_t cache);

// 1 when the header is ready; see tcHdrInitLocal.
std::int32_t initPageCache(TgxCacheHeader* cache, TgxArena* arena);
std::int32_t initDecodedPartCache(TgxCacheHeader* cache, TgxArena* arena);

// Copies header (headerBytes, beginning with the tree node) and the part
// into a new arena block and links it into the cache (TgxTcT2). Throws
// std::bad_alloc when a compressed part cannot be expanded for lack of heap
// memory (the block is freed first), so that the reader's exports report it.
// *noRoom (when given) tells a null that the arena had no room for.
void* insertEntry(TgxCacheHeader* cache, const std::uint8_t* header, std::uint32_t headerBytes,
                  const std::uint8_t* source, bool compressed, std::uint32_t storedLength, std::uint32_t length,
                  bool* noRoom = nullptr);
// The entry equal to key, made most recently used, or nullptr (TgxTcT3).
void* findEntry(TgxCacheHeader* cache, const void* key);

// A page of count entries starting at entry first, copied from bytes (count
// x 12 bytes for index pages, count x 4 for offset pages); nullptr when the
// arena has no room.
PageEntry* insertIndexPage(TgxCacheHeader* cache, std::uint16_t source, std::uint32_t first, std::uint32_t count,
                           const std::uint8_t* bytes);
PageEntry* insertOffsetPage(TgxCacheHeader* cache, std::uint16_t source, std::uint32_t first, std::uint32_t count,
                            const std::uint8_t* bytes);
// The cached index page that holds entry wanted, or nullptr.
PageEntry* findIndexPage(TgxCacheHeader* cache, std::uint16_t source, std::uint32_t wanted);
// The cached offset page that holds both offsets wanted and wanted + 1, or nullptr.
PageEntry* findOffsetPage(TgxCacheHeader* cache, std::uint16_t source, std::uint32_t wanted);

// Caches a record part as stored in the file. A compressed part is u16
// stored length S, u16 decoded length U and S - 4 bytes of zlib stream that
// expand to U - 2 bytes; length must be U. An uncompressed part is copied as
// it is (length bytes). nullptr for a damaged part or no arena room (then
// *noRoom is set, when given).
DecodedPartEntry* insertDecodedPart(TgxCacheHeader* cache, std::uint32_t recordKey, std::uint16_t source,
                                    std::uint16_t part, const std::uint8_t* stored, bool compressed,
                                    std::uint32_t storedLength, std::uint32_t length, bool* noRoom = nullptr);
DecodedPartEntry* findDecodedPart(TgxCacheHeader* cache, std::uint32_t recordKey, std::uint16_t part);

enum class InflateResult { kInflated, kDamaged, kNoMemory };

// Expands a compressed part into out (length bytes: the u16 U, then the
// stream's U - 2 bytes). kDamaged unless the part is whole and consistent;
// kNoMemory when zlib cannot allocate its state.
InflateResult inflatePart(const std::uint8_t* stored, std::uint32_t storedLength, std::uint8_t* out,
                          std::uint32_t length);
// Cheap checks of a compressed part's envelope, made before any arena space
// is taken for it.
bool isCompressedPartPlausible(const std::uint8_t* stored, std::uint32_t storedLength, std::uint32_t length);

// Detaches the annex blocks of a part that is leaving the cache and tells
// their owners (part_annexes.cpp).
void detachPartAnnexes(TgxCacheHeader& cache, DecodedPartEntry& part);

}  // namespace geodex
