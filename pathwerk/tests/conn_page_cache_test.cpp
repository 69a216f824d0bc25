// The connectivity page cache on small files written by the test: page
// sizes, the budget, eviction order, short pages and failed reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "conn_page_cache.h"

namespace pathwerk {
namespace {

constexpr uint64_t kPage = 65536;

// A temporary file whose every 65,536-byte block is filled with one byte
// value (its block number plus a generation), so that a read shows from
// which block and which writing it came.
class PageFile {
 public:
  explicit PageFile(uint64_t length) : length_(length) {
    char name[] = "/tmp/conn_page_cache_XXXXXX";
    fd_ = mkstemp(name);
    path_ = name;
    Write(0);
  }
  ~PageFile() {
    close(fd_);
    unlink(path_.c_str());
  }
  // Writes every block anew with the given generation.
  void Write(uint8_t generation) {
    std::vector<uint8_t> bytes(length_);
    for (uint64_t i = 0; i < length_; ++i) bytes[i] = static_cast<uint8_t>(i / kPage + generation);
    ASSERT_EQ(pwrite(fd_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }
  void Truncate(uint64_t length) { ASSERT_EQ(ftruncate(fd_, static_cast<off_t>(length)), 0); }
  int fd() const { return fd_; }
  uint64_t length() const { return length_; }

 private:
  uint64_t length_;
  int fd_ = -1;
  std::string path_;
};

ConnPageCache* Cache(const PageFile& file, int64_t budget, uint32_t pageSize = kPage) {
  const ConnRegion whole{0, file.length()};
  return PageCacheCreate(file.fd(), pageSize, budget, {&whole, 1}, {});
}

// The generation a block shows through the cache: 0 when it was read before
// the file was rewritten with generation 100, 100 when read after.
int Generation(ConnPageCache* cache, uint64_t block) {
  const uint8_t* p = PageCacheGet(cache, block * kPage + 7);
  if (!p) return -1;
  return static_cast<int>(*p) - static_cast<int>(block);
}

TEST(ConnPageCache, PageSizes) {
  EXPECT_EQ(connPageSize(0), 65536u);
  EXPECT_EQ(connPageSize(65535), 65536u);
  EXPECT_EQ(connPageSize(200000), 196608u);
  EXPECT_EQ(connPageSize(131072), 131072u);
}

TEST(ConnPageCache, OffsetsOutsideTheFileGiveNull) {
  PageFile file(2 * kPage + 100);
  ConnPageCache* cache = Cache(file, 1 << 20);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(PageCacheGet(cache, file.length()), nullptr);
  EXPECT_EQ(PageCacheGet(cache, file.length() + kPage), nullptr);
  const uint8_t* last = PageCacheGet(cache, file.length() - 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(*last, 2);
  PageCacheDestroy(cache);
}

TEST(ConnPageCache, LastPageIsShorterAndLargePagesCoverSeveralBlocks) {
  PageFile file(3 * kPage + 10);
  ConnPageCache* cache = Cache(file, 1 << 22, 200000);  // pages of three blocks
  ASSERT_NE(cache, nullptr);
  const uint8_t* first = PageCacheGet(cache, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[2 * kPage], 2);  // one page holds blocks 0 to 2
  const uint8_t* last = PageCacheGet(cache, 3 * kPage + 9);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(*last, 3);
  PageCacheDestroy(cache);
}

TEST(ConnPageCache, BudgetBelowOnePageKeepsOnePage) {
  PageFile file(3 * kPage);
  for (int64_t budget : {int64_t{0}, int64_t{1000}, int64_t{kPage - 1}}) {
    ConnPageCache* cache = Cache(file, budget);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(Generation(cache, 0), 0);
    file.Write(100);
    EXPECT_EQ(Generation(cache, 0), 0) << "the one page stays while it is asked for";
    EXPECT_EQ(Generation(cache, 1), 100);
    EXPECT_EQ(Generation(cache, 0), 100) << "each miss replaces the one page";
    file.Write(0);
    PageCacheDestroy(cache);
  }
}

TEST(ConnPageCache, EvictsLeastRecentlyUsedFirst) {
  PageFile file(6 * kPage);
  // Room for three pages and the cache's own tables, not for four.
  ConnPageCache* cache = Cache(file, 3 * kPage + 4096);
  ASSERT_NE(cache, nullptr);
  for (uint64_t block : {0, 1, 2}) EXPECT_EQ(Generation(cache, block), 0);
  // Use 0 again, then load 3 and 4 (three reads later the recent pages no
  // longer hold 0, so its place in the use list decides).
  EXPECT_EQ(Generation(cache, 0), 0);
  file.Write(100);
  EXPECT_EQ(Generation(cache, 3), 100);  // evicts 1
  EXPECT_EQ(Generation(cache, 4), 100);  // evicts 2
  EXPECT_EQ(Generation(cache, 0), 0) << "the page used last of the first three stays";
  EXPECT_EQ(Generation(cache, 1), 100);
  EXPECT_EQ(Generation(cache, 2), 100);
  PageCacheDestroy(cache);
}

TEST(ConnPageCache, BudgetThatHoldsTheFileReadsEachPageOnce) {
  PageFile file(5 * kPage);
  ConnPageCache* cache = Cache(file, 6 * kPage);
  ASSERT_NE(cache, nullptr);
  for (uint64_t block = 0; block < 5; ++block) EXPECT_EQ(Generation(cache, block), 0);
  file.Write(100);
  for (uint64_t block = 0; block < 5; ++block) EXPECT_EQ(Generation(cache, 4 - block), 0);
  PageCacheDestroy(cache);
}

TEST(ConnPageCache, ShortReadLeavesTheCacheUnchanged) {
  PageFile file(4 * kPage);
  ConnPageCache* cache = Cache(file, 2 * kPage + 4096);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(Generation(cache, 0), 0);
  EXPECT_EQ(Generation(cache, 1), 0);
  file.Truncate(2 * kPage + 5);
  EXPECT_EQ(PageCacheGet(cache, 3 * kPage), nullptr);
  EXPECT_EQ(PageCacheGet(cache, 2 * kPage + 1), nullptr);
  file.Write(100);
  EXPECT_EQ(Generation(cache, 0), 0) << "a failed read evicted nothing";
  EXPECT_EQ(Generation(cache, 1), 0);
  PageCacheDestroy(cache);
}

TEST(ConnPageCache, SecondRegionListIsSearchedToo) {
  PageFile file(2 * kPage);
  const ConnRegion head{0, kPage};
  const ConnRegion tail{kPage, kPage};
  ConnPageCache* cache = PageCacheCreate(file.fd(), kPage, 1 << 20, {&head, 1}, {&tail, 1});
  ASSERT_NE(cache, nullptr);
  const uint8_t* p = PageCacheGet(cache, kPage + 3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p, 1);
  PageCacheDestroy(cache);
  PageCacheDestroy(nullptr);
}

}  // namespace
}  // namespace pathwerk
