// The connectivity page cache: a use list (least recent first), a chained
// hash by page number and the three pages returned last.
#include "conn_page_cache.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <vector>

namespace pathwerk {

namespace {

// Bucket counts: the first above a third of the page count is taken.
constexpr uint32_t kBucketPrimes[] = {7,        13,       31,       61,        127,       251,       509,
                                      1021,     2039,     4093,     8191,      16381,     32749,     65521,
                                      131071,   262139,   524287,   1048573,   2097143,   4194301,   8388593,
                                      16777213, 33554393, 67108859, 134217689, 268435399, 536870909, 1073741789};
constexpr int kRecentPages = 3;

struct Page {
  uint64_t offset = 0;
  uint64_t length = 0;
  Page* older = nullptr;  // use list
  Page* newer = nullptr;
  Page* chain = nullptr;  // hash chain
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
};

uint32_t bucketCountFor(uint64_t pageCount) {
  for (uint32_t prime : kBucketPrimes)
    if (prime > pageCount / 3) return prime;
  return kBucketPrimes[std::size(kBucketPrimes) - 1];
}

}  // namespace

struct ConnPageCache {
  int fd = -1;
  uint64_t pageSize = 0;
  int64_t budget = 0;
  uint64_t pageLimit = 0;
  int64_t bytesInUse = 0;
  uint64_t pageCount = 0;
  std::vector<ConnRegion> regions[2];
  std::vector<Page*> buckets;
  Page* oldest = nullptr;
  Page* newest = nullptr;
  Page* recent[kRecentPages] = {};
  int nextRecent = 0;
};

namespace {

const ConnRegion* regionHolding(const ConnPageCache& cache, uint64_t offset) {
  for (const auto& list : cache.regions)
    for (const ConnRegion& r : list)
      if (offset >= r.start && offset - r.start < r.length) return &r;
  return nullptr;
}

Page*& bucketOf(ConnPageCache& cache, uint64_t pageOffset) {
  return cache.buckets[(pageOffset / cache.pageSize) % cache.buckets.size()];
}

Page* findPage(ConnPageCache& cache, uint64_t pageOffset) {
  for (Page* p = bucketOf(cache, pageOffset); p; p = p->chain)
    if (p->offset == pageOffset) return p;
  return nullptr;
}

void unlinkUse(ConnPageCache& cache, Page* p) {
  (p->older ? p->older->newer : cache.oldest) = p->newer;
  (p->newer ? p->newer->older : cache.newest) = p->older;
  p->older = p->newer = nullptr;
}

void linkNewest(ConnPageCache& cache, Page* p) {
  p->older = cache.newest;
  (cache.newest ? cache.newest->newer : cache.oldest) = p;
  cache.newest = p;
}

void unlinkHash(ConnPageCache& cache, Page* p) {
  for (Page** at = &bucketOf(cache, p->offset); *at; at = &(*at)->chain)
    if (*at == p) {
      *at = p->chain;
      p->chain = nullptr;
      return;
    }
}

void freePage(ConnPageCache& cache, Page* p) {
  for (Page*& r : cache.recent)
    if (r == p) r = nullptr;
  cache.bytesInUse -= static_cast<int64_t>(sizeof(Page) + p->length);
  --cache.pageCount;
  std::free(p);
}

void evictOldest(ConnPageCache& cache) {
  Page* victim = cache.oldest;
  unlinkUse(cache, victim);
  unlinkHash(cache, victim);
  freePage(cache, victim);
}

bool readFully(int fd, uint8_t* into, uint64_t length, uint64_t offset) {
  while (length > 0) {
    const ssize_t got = pread(fd, into, length, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    length -= static_cast<uint64_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

// Reads a page into fresh memory before anything is evicted, so that a
// failed read leaves the cache as it was. The freed victim's memory is then
// handed straight back to the allocator, which serves the next page of the
// same size from it.
Page* loadPage(ConnPageCache& cache, uint64_t pageOffset, uint64_t length) {
  auto* p = static_cast<Page*>(std::malloc(sizeof(Page) + length));
  if (!p) return nullptr;
  new (p) Page{pageOffset, length};
  if (!readFully(cache.fd, p->bytes(), length, pageOffset)) {
    std::free(p);
    return nullptr;
  }
  const int64_t need = static_cast<int64_t>(sizeof(Page) + length);
  // The oldest page goes while the cache is full, but never the last one:
  // a budget below one page still keeps the page just read.
  while (cache.oldest && (cache.pageCount >= cache.pageLimit || cache.bytesInUse + need > cache.budget))
    evictOldest(cache);
  ++cache.pageCount;
  cache.bytesInUse += need;
  p->chain = bucketOf(cache, pageOffset);
  bucketOf(cache, pageOffset) = p;
  linkNewest(cache, p);
  return p;
}

}  // namespace

uint32_t connPageSize(uint32_t requested) {
  return requested < kConnBlockBytes ? kConnBlockBytes : requested / kConnBlockBytes * kConnBlockBytes;
}

ConnPageCache* PageCacheCreate(int fd, uint32_t pageSize, int64_t budget, std::span<const ConnRegion> first,
                               std::span<const ConnRegion> second) {
  auto* cache = new (std::nothrow) ConnPageCache;
  if (!cache) return nullptr;
  try {
    cache->fd = fd;
    cache->pageSize = connPageSize(pageSize);
    cache->budget = budget;
    cache->pageLimit = std::max<uint64_t>(1, static_cast<uint64_t>(std::max<int64_t>(budget, 0)) / cache->pageSize);
    cache->regions[0].assign(first.begin(), first.end());
    cache->regions[1].assign(second.begin(), second.end());
    uint64_t totalPages = 0;
    for (const auto& list : cache->regions)
      for (const ConnRegion& r : list) totalPages += (r.length + cache->pageSize - 1) / cache->pageSize;
    cache->buckets.assign(bucketCountFor(totalPages), nullptr);
  } catch (const std::bad_alloc&) {
    delete cache;
    return nullptr;
  }
  cache->bytesInUse = static_cast<int64_t>(sizeof(ConnPageCache) + cache->buckets.size() * sizeof(Page*) +
                                           (first.size() + second.size()) * sizeof(ConnRegion));
  return cache;
}

const uint8_t* PageCacheGet(ConnPageCache* cache, uint64_t offset) {
  // A recent page still moves to the newest end, so that eviction follows
  // the true order of use.
  for (Page* p : cache->recent)
    if (p && offset >= p->offset && offset - p->offset < p->length) {
      unlinkUse(*cache, p);
      linkNewest(*cache, p);
      return p->bytes() + (offset - p->offset);
    }
  const ConnRegion* region = regionHolding(*cache, offset);
  if (!region) return nullptr;
  const uint64_t pageOffset = region->start + (offset - region->start) / cache->pageSize * cache->pageSize;
  const uint64_t length = std::min(cache->pageSize, region->start + region->length - pageOffset);
  Page* page = findPage(*cache, pageOffset);
  if (page) {
    unlinkUse(*cache, page);
    linkNewest(*cache, page);
  } else {
    page = loadPage(*cache, pageOffset, length);
    if (!page) return nullptr;
  }
  cache->recent[cache->nextRecent] = page;
  cache->nextRecent = (cache->nextRecent + 1) % kRecentPages;
  return page->bytes() + (offset - pageOffset);
}

void PageCacheDestroy(ConnPageCache* cache) {
  if (!cache) return;
  while (cache->oldest) evictOldest(*cache);
  delete cache;
}

}  // namespace pathwerk
