// The connectivity file reader on a small file laid out by the test: the
// header's checks, the look-ups of every kind of record, and a table of
// damaged files, each attached as an image and from disk through a one-page
// cache.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "conn_format.h"
#include "conn_sample_file.h"
#include "road_grid.h"
#include "route_attributes.h"
#include "route_context.h"

namespace pathwerk {
namespace {

using namespace pathwerk_test::conn_sample;
using pathwerk_test::Grid;
using pathwerk_test::Network;

// Attaches a connectivity file laid out in memory to a route context and reads its records back,
// first intact and then damaged. The fixture makes the context and the file together, since the
// file must state the same number of sources as the context's reader. The look-ups need an
// attached file and answer PATHWERK_ERR_NO_CONN once it is detached. Rows of damage are patched
// into fresh copies of the good file, and ExpectCode sends each copy through memory and through a
// TempFile on disk, where both ways must end in the same code.
class TempFile {
 public:
  // Writes only the first length bytes, so a caller can make a file that ends early; length must
  // not exceed bytes.size().
  explicit TempFile(const std::vector<uint8_t>& bytes, size_t length) {
    char name[] = "/tmp/conn_reader_XXXXXX";
    const int fd = mkstemp(name);
    // mkstemp has replaced the X's in name by now, so the path has to be copied after the call.
    path_ = name;
    EXPECT_EQ(write(fd, bytes.data(), length), static_cast<ssize_t>(length));
    // Closed at once because the reader opens the file again by its path; the file itself stays
    // until the destructor removes it.
    close(fd);
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

class ConnReader : public ::testing::Test {
 protected:
  ConnReader() : net_(Grid(1, 1)), file_(static_cast<uint32_t>(fTgxRdrNSources(net_.reader()))) {}
  RouteContext* ctx() { return net_.ctx(); }
  // Must stay declared before file_: members are built in declaration order, and file_ takes its
  // source count from this network's reader.
  Network net_;
  SampleFile file_;
};

TEST_F(ConnReader, ReadsBackEveryRecord) {
  ASSERT_EQ(PathwerkSetConnectivity(ctx(), file_.bytes().data(), kFileSize), 0);
  ConnFeature f;
  uint32_t offset = 0;
  // A look-up answers 1 for found, 0 for absent and an error code otherwise, so success is
  // compared with 1 here and not with 0.
  ASSERT_EQ(ConnReadFeature(ctx(), kRef, kFeature, &offset, &f), 1);
  EXPECT_EQ(offset, kFeatureAt);
  EXPECT_EQ(f.entryCount, 3u);
  EXPECT_EQ(f.ends[0].heading, 360);
  EXPECT_EQ(f.ends[0].classHigh, 5);
  EXPECT_EQ(f.ends[0].flag, 1);
  EXPECT_EQ(f.ends[1].heading, -360);
  EXPECT_EQ(f.ends[1].point.y, 1200);
  EXPECT_EQ(f.attributeItems, 1u);
  AttributeScratch scratch;
  ASSERT_EQ(ConnReadFeatureTravel(ctx(), f, true, true, &scratch), 0);
  EXPECT_EQ(scratch.travel.along.level, 3) << "the stored texts reach the interpretation";
  EXPECT_EQ(scratch.travel.against.level, 3);

  ConnPointEntry e;
  // Entries exist for points 0, 2 and 4 of the feature. Point 2 has one without a node, hence node
  // offset 0, while point 3 has none and gives 0 rather than an error.
  EXPECT_EQ(ConnFindPoint(ctx(), f, 2, &e), 1);
  EXPECT_EQ(e.nodeOffset, 0u);
  EXPECT_EQ(ConnFindPoint(ctx(), f, 3, &e), 0);

  ConnWalk walk;
  ASSERT_EQ(ConnWalkToNode(ctx(), f, 0, 1, 1, 0, &walk), 1);
  EXPECT_EQ(walk.length, 1000) << "the minor point is passed and the zero-length stretch counted";
  EXPECT_EQ(walk.point, 4u);
  EXPECT_EQ(walk.end.y, 1200);
  // The same walk against the point order starts at point 4 with step -1 and must find the same
  // length, ending at point 0.
  ASSERT_EQ(ConnWalkToNode(ctx(), f, 4, -1, 1, 0, &walk), 1);
  EXPECT_EQ(walk.length, 1000);
  EXPECT_EQ(walk.point, 0u);
  // Point 1 has no entry of its own. The run of 400 is what already lies behind the start, so 1000
  // - 400 = 600 remain to the node.
  ASSERT_EQ(ConnWalkToNode(ctx(), f, 1, 1, 1, 400, &walk), 1);
  EXPECT_EQ(walk.length, 600) << "a start between entries takes the partial run off";
  // A run of 1001 exceeds the 1000 units of the whole walk and would leave a length of -1, so it
  // is an error.
  ASSERT_EQ(ConnWalkToNode(ctx(), f, 0, 1, 1, 1001, &walk), PATHWERK_ERR_INTERNAL);

  ConnNode node;
  ASSERT_EQ(ConnReadNode(ctx(), kStartNodeAt, 1, &node), 1);
  EXPECT_EQ(node.point.x, 100);
  EXPECT_EQ(node.point.y, 200);
  ASSERT_EQ(node.linkCount, 1u);
  const ConnLink& link = node.links[0];
  EXPECT_FALSE(link.skipped);
  EXPECT_EQ(link.featureOffset, kFeatureAt);
  EXPECT_EQ(link.parts[0].heading, 0x4000000u);
  EXPECT_EQ(link.parts[1].heading, 0xc000000u);
  ConnCondition items[2];
  ASSERT_EQ(connReadConditions(ctx(), link.parts[0], items, 2), 1);
  EXPECT_EQ(items[0].kind, 2);
  EXPECT_EQ(items[0].identifier, 77u);
  // The capacity of 2 is larger than the one condition stored, so a list read past its end would
  // show as a count of 2. A stored 4-bit value of 12 reads as 12 - 16 = -4.
  ASSERT_EQ(connReadConditions(ctx(), link.parts[1], items, 2), 1);
  EXPECT_EQ(items[0].kind, -4) << "kinds are signed 4-bit values";
  EXPECT_EQ(items[0].identifier, 0x2000000u);
  // The node is still read with result 1 at the higher level; its link is marked as skipped, not
  // removed.
  ASSERT_EQ(ConnReadNode(ctx(), kStartNodeAt, 2, &node), 1);
  EXPECT_TRUE(node.links[0].skipped) << "a link below the level asked for";
}

// Changes one part of the look-up at a time: the feature number, the record key, then the second
// field of the record reference. Each must miss with 0, the answer for a file in order that lacks
// the feature.
TEST_F(ConnReader, AbsentFeatureIsNotFound) {
  ASSERT_EQ(PathwerkSetConnectivity(ctx(), file_.bytes().data(), kFileSize), 0);
  uint32_t offset = 0;
  EXPECT_EQ(ConnFindFeature(ctx(), kRef, kFeature + 1, &offset), 0);
  EXPECT_EQ(ConnFindFeature(ctx(), RecordRef{kRef.key + 1, 0, 0}, kFeature, &offset), 0);
  EXPECT_EQ(ConnFindFeature(ctx(), RecordRef{kRef.key, 1, 0}, kFeature, &offset), 0);
}

TEST_F(ConnReader, ParametersComeBackUnchanged) {
  uintptr_t out[3] = {};
  // This call needs no context and reads the image directly. out[1] receives the address of the
  // parameter bytes and out[2] their length.
  ASSERT_EQ(PathwerkGetConnParam(file_.bytes().data(), out), 0);
  EXPECT_EQ(out[0], 1u);
  ASSERT_EQ(out[2], 5u);
  EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(out[1]), kParameters, 5), 0);
  // The image was never attached to the context, so the form that takes a context has no file to
  // read from until the open below.
  EXPECT_EQ(PathwerkReadConnParam(ctx(), out), PATHWERK_ERR_NO_CONN);
  TempFile disk(file_.bytes(), kFileSize);
  ASSERT_EQ(PathwerkOpenConnectivity(ctx(), disk.path(), 0, 0), 0);
  ASSERT_EQ(PathwerkReadConnParam(ctx(), out), 0);
  ASSERT_EQ(out[2], 5u);
  EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(out[1]), kParameters, 5), 0);
  // Reading the parameters must not disturb the attached file: every record can still be read
  // afterwards.
  EXPECT_EQ(ReadEverything(ctx()), 1);
  // The handle is destroyed with the file open: the sanitizer's leak check
  // sees whether the cache, the table and the buffer went with it.
}

TEST_F(ConnReader, OpenAndDetach) {
  EXPECT_EQ(PathwerkOpenConnectivity(ctx(), "/nonexistent/conn", 0, 0), PATHWERK_ERR_CONN_OPEN);
  EXPECT_EQ(PathwerkOpenConnectivity(ctx(), nullptr, 0, 0), PATHWERK_ERR_ARGUMENT);
  EXPECT_EQ(PathwerkOpenConnectivity(nullptr, "x", 0, 0), PATHWERK_ERR_ARGUMENT);
  ASSERT_EQ(PathwerkSetConnectivity(ctx(), file_.bytes().data(), kFileSize), 0);
  // A null image of length 0 detaches the file and counts as success, which the failing look-up
  // below confirms.
  EXPECT_EQ(PathwerkSetConnectivity(ctx(), nullptr, 0), 0);
  uint32_t offset = 0;
  EXPECT_EQ(ConnFindFeature(ctx(), kRef, kFeature, &offset), PATHWERK_ERR_NO_CONN);
  // Closing when nothing is attached any more is no error either.
  EXPECT_EQ(PathwerkCloseConnectivity(ctx()), 0);
  TempFile disk(file_.bytes(), 14);
  EXPECT_EQ(PathwerkOpenConnectivity(ctx(), disk.path(), 0, 0), PATHWERK_ERR_CONN_READ) << "fewer than 15 bytes";
}

// One row of the table: the bytes that overwrite the good file from offset at, and the code
// expected afterwards.
struct Damage {
  const char* name;
  uint32_t at;
  std::vector<uint8_t> bytes;  // written at `at`
  // Compared with the result of attaching and reading. It is ignored for a row with empty bytes,
  // whose patch and code the test supplies.
  int32_t code;
};

// The four bytes of w in the machine's own byte order.
std::vector<uint8_t> Word(uint32_t w) {
  std::vector<uint8_t> b(4);
  std::memcpy(b.data(), &w, 4);
  return b;
}

// The rows run from the header through the index to the records. Two-byte counts are written low
// byte first: {0x01, 0x20} is 0x2001 = 8193 entries and {0x00, 0x20} is 8192. A negative bucket
// list count is expected to give 0, nothing found, where a count of 0 is an error.
const Damage kDamages[] = {
    {"version 2.0", 0, {'V', '2', '.', '0'}, PATHWERK_ERR_CONN_FORMAT},
    {"version 3.1", 0, {'V', '3', '.', '1'}, PATHWERK_ERR_CONN_FORMAT},
    {"no V", 0, {'X'}, PATHWERK_ERR_CONN_FORMAT},
    {"no dot", 2, {'x'}, PATHWERK_ERR_CONN_FORMAT},
    {"overflowing major",
     0,
     {'V', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '.', '1'},
     PATHWERK_ERR_CONN_FORMAT},
    {"digits to the 15th byte",
     0,
     {'V', '2', '.', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1'},
     PATHWERK_ERR_CONN_FORMAT},
    {"no L", 15, {'l'}, PATHWERK_ERR_INTERNAL},
    {"byte order", 16, Word(0x04030201), PATHWERK_ERR_INTERNAL},
    {"header size below 144", 84, Word(140), PATHWERK_ERR_INTERNAL},
    {"header size 0", 84, Word(0), PATHWERK_ERR_INTERNAL},
    {"header size unaligned", 84, Word(150), PATHWERK_ERR_INTERNAL},
    {"header size past page area", 84, Word(kBlock + 4), PATHWERK_ERR_INTERNAL},
    {"header size past the file", 84, Word(0x7ffffff0), PATHWERK_ERR_CONN_READ},
    {"file size larger", 88, Word(kFileSize + kBlock), PATHWERK_ERR_CONN_READ},
    {"file size smaller", 88, Word(2 * kBlock), PATHWERK_ERR_INTERNAL},
    {"no N", 92, {'n'}, PATHWERK_ERR_INTERNAL},
    {"page area unaligned", 104, Word(kBlock + 4), PATHWERK_ERR_INTERNAL},
    {"page area 0", 104, Word(0), PATHWERK_ERR_INTERNAL},
    {"index before page area", 108, Word(0), PATHWERK_ERR_INTERNAL},
    {"index end at index", 112, Word(kIndex), PATHWERK_ERR_INTERNAL},
    {"index end past the file", 112, Word(kFileSize + kBlock), PATHWERK_ERR_INTERNAL},
    {"extension past header", 136, Word(100000), PATHWERK_ERR_INTERNAL},
    {"extension wrapping", 136, Word(0xfffffff0), PATHWERK_ERR_INTERNAL},
    {"parameters past header", 140, Word(9), PATHWERK_ERR_INTERNAL},
    {"another source count", 132, Word(5), PATHWERK_ERR_CONN_SOURCES},
    {"bucket count 0", kIndex, Word(0), PATHWERK_ERR_INTERNAL},
    {"bucket table past index end", kIndex, Word(0x40000000), PATHWERK_ERR_INTERNAL},
    {"bucket entry outside the index", kBucketListAt - 4 * kBuckets, {}, 0},  // replaced below
    {"bucket list count 0", kBucketListAt, Word(0), PATHWERK_ERR_INTERNAL},
    {"bucket list count negative", kBucketListAt, Word(0xffffffff), 0},
    {"bucket list past index end", kBucketListAt, Word(100000), PATHWERK_ERR_INTERNAL},
    {"pair offset unaligned", kBucketListAt + 8, Word(kFeatureAt + 2), PATHWERK_ERR_INTERNAL},
    {"pair offset in the index", kBucketListAt + 8, Word(kIndex), PATHWERK_ERR_INTERNAL},
    {"first not below last", kFeatureAt + 12, {0, 0}, PATHWERK_ERR_INTERNAL},
    {"one entry", kFeatureAt + 14, {1, 0}, PATHWERK_ERR_INTERNAL},
    {"too many entries", kFeatureAt + 14, {0x01, 0x20}, PATHWERK_ERR_INTERNAL},
    {"entries past the block", kFeatureAt + 14, {0x00, 0x20}, PATHWERK_ERR_INTERNAL},
    {"another flag coding", kFeatureAt + 16, Word(1u << 31 | 1u << 27), PATHWERK_ERR_INTERNAL},
    {"last entry not the last point", kEntriesAt + 16, Word(SampleFile::Entry(1, false, 3, 0)), PATHWERK_ERR_INTERNAL},
    {"node offset unaligned", kEntriesAt + 4, Word(kStartNodeAt + 1), PATHWERK_ERR_INTERNAL},
    {"node offset past the file", kEntriesAt + 4, Word(kFileSize), PATHWERK_ERR_INTERNAL},
    {"stretch too long", kLengthsAt, Word(0x80000000), PATHWERK_ERR_INTERNAL},
    {"no attribute items", kAttributesAt, {0}, PATHWERK_ERR_INTERNAL},
    {"81 attribute items", kAttributesAt, {81}, PATHWERK_ERR_INTERNAL},
    {"code length 6", kAttributesAt + 1, {6}, PATHWERK_ERR_INTERNAL},
    {"name length not its text's", kAttributesAt + 2, {3}, PATHWERK_ERR_INTERNAL},
    {"value text unterminated", kAttributesAt + 11, {'x'}, PATHWERK_ERR_INTERNAL},
    {"node with 33 links", kStartNodeAt + 11, {33}, PATHWERK_ERR_INTERNAL},
    {"m above twice the links", kStartNodeAt + 10, {3}, PATHWERK_ERR_INTERNAL},
    {"link offset unaligned", kStartNodeAt + 12, Word(kLinkAt + 2), PATHWERK_ERR_INTERNAL},
    {"link on the index", kLinkAt, Word(kIndex + 8), PATHWERK_ERR_INTERNAL},
    {"link entry past the entries", kLinkAt + 4, Word(3u << 17 | 1u << 14 | 1u << 7 | 1u << 3), PATHWERK_ERR_INTERNAL},
    {"backward list past the file", kLinkAt + 14, Word(0x7ffffff0), PATHWERK_ERR_INTERNAL},
    {"end node past the block", kEntriesAt + 20, Word(2 * kBlock - 8), PATHWERK_ERR_INTERNAL},
};

// Attaches the first length bytes as an image of told bytes (told at most
// length) and, when told is length, from disk, and reads everything: the first code other than 0 and 1, the
// same both ways.
void ExpectCode(RouteContext* ctx, const std::vector<uint8_t>& bytes, size_t length, uint64_t told, int32_t code,
                const std::string& name) {
  // The copy is exactly length bytes, so a read beyond them leaves the allocation and a memory
  // checker can see it. It has to live until the file is closed below.
  std::vector<uint8_t> image(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length));
  int32_t r = PathwerkSetConnectivity(ctx, image.data(), told);
  // Damage may be noticed while attaching or only while reading; the test accepts either, as long
  // as the code is right.
  if (r == 0) r = ReadEverything(ctx);
  EXPECT_EQ(r, code) << name << " as an image";
  PathwerkCloseConnectivity(ctx);
  // A file on disk has just one length, so a told length that differs can be tried with an image
  // only.
  if (told != length) return;
  TempFile disk(bytes, length);
  r = PathwerkOpenConnectivity(ctx, disk.path(), 0, 0);
  if (r == 0) r = ReadEverything(ctx);
  EXPECT_EQ(r, code) << name << " from disk";
  PathwerkCloseConnectivity(ctx);
}

TEST_F(ConnReader, DamagedFilesGiveTheirCodes) {
  for (const Damage& d : kDamages) {
    // A fresh copy for each row keeps the damages from adding up.
    SampleFile damaged = file_;
    std::vector<uint8_t> patch = d.bytes;
    uint32_t at = d.at;
    if (patch.empty()) {  // the feature's bucket pointing at the header
      // Skips the 4-byte bucket count and then 4 bytes per bucket. The bucket must be the one that
      // the look-up of kFeature hashes to, or the damage would never be met.
      at = kIndex + 4 + 4 * ((kRef.key + (kFeature << 20)) % kBuckets);
      patch = Word(kBlock - 4);
    }
    std::memcpy(&damaged.bytes()[at], patch.data(), patch.size());
    // patch differs from d.bytes only in the replaced row, which therefore expects
    // PATHWERK_ERR_INTERNAL instead of the 0 in the table.
    ExpectCode(ctx(), damaged.bytes(), kFileSize, kFileSize, patch == d.bytes ? d.code : PATHWERK_ERR_INTERNAL, d.name);
  }
  // The undamaged file must give 1, which shows that the codes above come from the patches and not
  // from the file they start from.
  ExpectCode(ctx(), file_.bytes(), kFileSize, kFileSize, 1, "the good file");
  // Here the header still states kFileSize, more than the bytes present. The next call has all the
  // bytes but is told of fewer.
  ExpectCode(ctx(), file_.bytes(), 2 * kBlock, 2 * kBlock, PATHWERK_ERR_CONN_READ, "a truncated file");
  ExpectCode(ctx(), file_.bytes(), kFileSize, 2 * kBlock, PATHWERK_ERR_CONN_READ, "a length below the header's");
  ExpectCode(ctx(), file_.bytes(), 100, 100, PATHWERK_ERR_CONN_READ, "less than a header");
}

}  // namespace
}  // namespace pathwerk
