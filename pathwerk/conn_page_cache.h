// Pages of an open connectivity file kept in memory under a byte budget, so
// that the file's records can be read by file offset as if the file were in
// memory. Pages are whole multiples of 65,536 bytes and records never cross
// a 65,536-byte boundary, so a record always lies inside one page.
#pragma once

#include <cstdint>
#include <span>

namespace pathwerk {

inline constexpr uint32_t kConnBlockBytes = 65536;

// A stretch of the file that pages are cut from; pages never cross a
// region's end, so its last page may be shorter.
struct ConnRegion {
  uint64_t start = 0;
  uint64_t length = 0;
};

struct ConnPageCache;

// The page size for a requested one: 65,536 below that, else the request cut
// down to a multiple of 65,536.
uint32_t connPageSize(uint32_t requested);

// A cache reading the file fd (which it does not own) in pages of pageSize
// (made a multiple of 65,536 by connPageSize) under budget bytes; an offset is
// looked up in the first list of regions, then in the second. Null when
// memory fails. A budget below one page still holds one page.
ConnPageCache* PageCacheCreate(int fd, uint32_t pageSize, int64_t budget, std::span<const ConnRegion> first,
                               std::span<const ConnRegion> second);

// The address of the byte at offset inside a cached page, or null when the
// offset lies in no region, memory fails or the read is short (the cache is
// then as it was). The address, and every other the cache gave, is valid
// only until the next call on the cache: copy what you need first.
const uint8_t* PageCacheGet(ConnPageCache* cache, uint64_t offset);

// Frees the cache with every page; null is accepted.
void PageCacheDestroy(ConnPageCache* cache);

}  // namespace pathwerk
