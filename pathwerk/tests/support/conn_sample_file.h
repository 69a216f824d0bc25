// A small connectivity file laid out by hand (five blocks: header; one
// feature record; a bucket index of two blocks whose one list crosses from
// the first into the second; two node records and a link), and a pass of
// every look-up over it. Through a one-page cache the look-ups switch pages
// between a node, its link and the feature at every step. The reader's tests patch it
// into damaged files; the fuzz target starts its inputs from it.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "conn_format.h"
#include "route_attributes.h"
#include "route_context.h"

namespace pathwerk_test::conn_sample {

using namespace pathwerk;

constexpr uint32_t kBlock = 65536;
constexpr uint32_t kHeaderSize = 152;
constexpr uint32_t kPageArea = kBlock;
constexpr uint32_t kIndex = 2 * kBlock;
constexpr uint32_t kIndexEnd = 4 * kBlock;
constexpr uint32_t kNodeArea = kIndexEnd;  // node and link records follow the index, as the builder appends them
constexpr uint32_t kFileSize = 5 * kBlock;
// So many buckets that the one bucket list starts in the last word of the
// index's first block and crosses into the next.
constexpr uint32_t kBuckets = 16382;
constexpr RecordRef kRef{0x1234, 0, 0};
constexpr uint32_t kFeature = 3;
// Where the test lays out its records.
constexpr uint32_t kFeatureAt = kPageArea;
constexpr uint32_t kEntriesAt = kFeatureAt + 44;
constexpr uint32_t kLengthsAt = kEntriesAt + 24;
constexpr uint32_t kAttributesAt = kLengthsAt + 8;
constexpr uint32_t kStartNodeAt = kNodeArea;
constexpr uint32_t kLinkAt = kStartNodeAt + 20;
constexpr uint32_t kBackwardListAt = kLinkAt + 24;
constexpr uint32_t kEndNodeAt = kBackwardListAt + 8;
constexpr uint32_t kBucketListAt = kIndex + 4 + 4 * kBuckets;
constexpr char kParameters[] = "hello";
static_assert(kBucketListAt % kBlock + 12 > kBlock, "the bucket list crosses a block");

class SampleFile {
 public:
  explicit SampleFile(uint32_t sources) : bytes_(kFileSize, 0) {
    std::memcpy(&bytes_[0], "V2.1", 4);
    bytes_[15] = 'L';
    Put(16, 0x01020304);
    Put(84, kHeaderSize);
    Put(88, kFileSize);
    bytes_[92] = 'N';
    bytes_[93] = 1;
    Put(104, kPageArea);
    Put(108, kIndex);
    Put(112, kIndexEnd);
    Put(132, sources);
    Put(140, 5);
    std::memcpy(&bytes_[144], kParameters, 5);
    LayOutFeature();
    LayOutNodes();
    Put(kIndex, kBuckets);
    const uint32_t x = kRef.key + (kFeature << 20);
    Put(kIndex + 4 + 4 * (x % kBuckets), kBucketListAt);
    Put(kBucketListAt, 1);
    Put(kBucketListAt + 4, kRef.key);
    Put(kBucketListAt + 8, kFeatureAt);
  }
  void Put(uint32_t at, uint32_t value) { std::memcpy(&bytes_[at], &value, 4); }
  void Put16(uint32_t at, uint16_t value) { std::memcpy(&bytes_[at], &value, 2); }
  std::vector<uint8_t>& bytes() { return bytes_; }

  // An entry with one level in all four fields.
  static uint32_t Entry(uint32_t level, bool stop, uint32_t point, uint32_t links) {
    return level << 29 | level << 26 | level << 23 | level << 20 | uint32_t{stop} << 19 | point << 5 | links;
  }

 private:
  void LayOutFeature() {
    Put(kFeatureAt, kRef.key);
    Put16(kFeatureAt + 8, kFeature);
    Put16(kFeatureAt + 10, 0);  // first point
    Put16(kFeatureAt + 12, 4);  // last point
    Put16(kFeatureAt + 14, 3);  // entries
    Put(kFeatureAt + 16, kConnFeatureFlags);
    Put(kFeatureAt + 20, (90 * 4 + 1440) << 14 | 5u << 29 | 1u << 26);
    Put(kFeatureAt + 24, 100);
    Put(kFeatureAt + 28, 200);
    Put(kFeatureAt + 32, (-90 * 4 + 1440) << 14);
    Put(kFeatureAt + 36, 100);
    Put(kFeatureAt + 40, 1200);
    Put(kEntriesAt, Entry(1, false, 0, 1));
    Put(kEntriesAt + 4, kStartNodeAt);
    Put(kEntriesAt + 8, Entry(0, false, 2, 0));  // a minor point: no node record
    Put(kEntriesAt + 16, Entry(1, false, 4, 0));
    Put(kEntriesAt + 20, kEndNodeAt);
    Put(kLengthsAt, 1000);
    Put(kLengthsAt + 4, 0);  // points that coincide
    // One road text of level 3: code "111", an empty name, value "L3".
    const uint8_t attributes[] = {1, 3, 0, 2, '1', '1', '1', 0, 0, 'L', '3', 0};
    std::memcpy(&bytes_[kAttributesAt], attributes, sizeof attributes);
  }
  void LayOutNodes() {
    Put(kStartNodeAt, 200);  // y first
    Put(kStartNodeAt + 4, 100);
    bytes_[kStartNodeAt + 8] = 0x80;
    bytes_[kStartNodeAt + 10] = 2;  // m
    bytes_[kStartNodeAt + 11] = 1;  // L
    Put(kStartNodeAt + 12, kLinkAt);
    Put(kLinkAt, kFeatureAt);
    Put(kLinkAt + 4, 0u << 17 | 1u << 14 | 1u << 7 | 1u << 3);
    Put16(kLinkAt + 8, 0x4000);  // forward heading: a quarter turn
    bytes_[kLinkAt + 10] = 1;
    Put16(kLinkAt + 11, 0xc000);
    bytes_[kLinkAt + 13] = 1;
    Put(kLinkAt + 14, kBackwardListAt);
    Put(kLinkAt + 18, 2u << 24 | 77);  // the forward list follows directly
    Put(kBackwardListAt, 1u << 31 | 0xcu << 24);
    Put(kBackwardListAt + 4, 0x2000000);
    Put(kEndNodeAt, 1200);
    Put(kEndNodeAt + 4, 100);
  }
  std::vector<uint8_t> bytes_;
};

// Every look-up on the sample feature: 1, or the first code other than 1.
inline int32_t ReadEverything(RouteContext* ctx) {
  ConnFeature f;
  uint32_t offset = 0;
  int32_t r = ConnReadFeature(ctx, kRef, kFeature, &offset, &f);
  if (r != 1) return r;
  AttributeScratch scratch;
  if ((r = ConnReadFeatureTravel(ctx, f, true, true, &scratch)) != 0) return r;
  ConnWalk walk;
  ConnNode node;
  for (auto [point, step] : {std::pair{0u, 1}, std::pair{1u, 1}, std::pair{4u, -1}}) {
    if ((r = ConnWalkToNode(ctx, f, point, step, 1, 0, &walk)) != 1) return r;
    if ((r = ConnReadNode(ctx, walk.entry.nodeOffset, 1, &node)) != 1) return r;
  }
  ConnCondition items[4];
  for (const ConnLinkPart& part : node.links[0].parts)
    if ((r = connReadConditions(ctx, part, items, 4)) < 0) return r;
  return 1;
}

}  // namespace pathwerk_test::conn_sample
