// The connectivity builder: what it writes for edge cases of the maps and
// its parameters, that a failed build leaves the file it was to replace as
// it was, and the limits of one record.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "conn_build.h"
#include "conn_built_file.h"
#include "conn_format.h"
#include "road_grid.h"

namespace pathwerk_test {
namespace {

uint32_t WordAt(const std::vector<uint8_t>& bytes, uint32_t at) {
  uint32_t w = 0;
  std::memcpy(&w, bytes.data() + at, 4);
  return w;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// A file with no feature records: a header, an empty page area, an index of
// empty buckets and no node records.
void ExpectEmptyNetwork(const BuiltFile& file, const std::string& what) {
  ASSERT_EQ(file.result(), 0) << what;
  const std::vector<uint8_t>& b = file.bytes();
  ASSERT_GE(b.size(), 3u * pathwerk::kConnBlockBytes) << what;
  const uint32_t pageArea = WordAt(b, pathwerk::kConnAtPageArea), index = WordAt(b, pathwerk::kConnAtIndex);
  EXPECT_EQ(pageArea, index) << what;
  EXPECT_EQ(WordAt(b, index), pathwerk::kConnBucketCount) << what;
  for (uint32_t i = 0; i < pathwerk::kConnBucketCount; ++i)
    if (WordAt(b, index + 4 + 4 * i) != 0) FAIL() << what << ": bucket " << i << " is not empty";
  EXPECT_EQ(WordAt(b, pathwerk::kConnAtIndexEnd), b.size()) << what << ": nothing follows the index";
}

TEST(PathwerkConnBuilder, EmptyNetworks) {
  {
    Network net({});
    const BuiltFile file(net.ctx(), 1);
    ExpectEmptyNetwork(file, "no roads");
  }
  Network net(Grid(3, 3));
  const BuiltFile file(net.ctx(), 5);
  ExpectEmptyNetwork(file, "base level above every road");
  ASSERT_FALSE(file.bytes().empty());
  EXPECT_EQ(file.bytes()[pathwerk::kConnAtBaseLevel], 5);
  EXPECT_EQ(PathwerkSetConnectivity(net.ctx(), file.bytes().data(), file.bytes().size()), 0);
}

TEST(PathwerkConnBuilder, ParametersAndTheirChecks) {
  Network net(Grid(3, 3));
  const std::vector<uint8_t> parameters = {1, 2, 3, 4, 5, 6, 7};
  const BuiltFile file(net.ctx(), 1, parameters);
  ASSERT_EQ(file.result(), 0);
  EXPECT_EQ(WordAt(file.bytes(), pathwerk::kConnAtFileSize), file.bytes().size());
  ASSERT_EQ(file.AttachTo(net.ctx(), BuiltFile::kFromDisk), 0);
  uintptr_t out[3] = {};
  ASSERT_EQ(PathwerkReadConnParam(net.ctx(), out), 0);
  EXPECT_EQ(out[0], 1u);
  ASSERT_EQ(out[2], parameters.size());
  EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(out[1]), parameters.data(), parameters.size()), 0);

  const BuiltFile none(net.ctx(), 1);
  ASSERT_EQ(none.result(), 0) << "no parameters, null address";
  ASSERT_EQ(PathwerkGetConnParam(none.bytes().data(), out), 0);
  EXPECT_EQ(out[1], 0u);
  EXPECT_EQ(out[2], 0u);

  const std::string path = file.folder() + "/other.conn";
  const ConnBuildParams noAddress{1, nullptr, 4}, negative{1, parameters.data(), -1};
  EXPECT_EQ(PathwerkBuildConnectivity(net.ctx(), path.c_str(), &noAddress), PATHWERK_ERR_ARGUMENT);
  EXPECT_EQ(PathwerkBuildConnectivity(net.ctx(), path.c_str(), &negative), PATHWERK_ERR_ARGUMENT);
  EXPECT_EQ(PathwerkBuildConnectivity(net.ctx(), path.c_str(), nullptr), PATHWERK_ERR_ARGUMENT);
  EXPECT_EQ(PathwerkBuildConnectivity(net.ctx(), nullptr, &noAddress), PATHWERK_ERR_ARGUMENT);
}

// The builder reads the map records even with a file attached: the same
// maps give the same bytes.
TEST(PathwerkConnBuilder, AnAttachedFileIsNotReadBack) {
  Network net(LinkFixture());
  const BuiltFile first(net.ctx(), 1);
  ASSERT_EQ(first.result(), 0);
  ASSERT_EQ(first.AttachTo(net.ctx(), BuiltFile::kImage), 0);
  const BuiltFile second(net.ctx(), 1);
  ASSERT_EQ(second.result(), 0);
  EXPECT_EQ(first.bytes(), second.bytes());
}

ssize_t FailingWrite(int, const void*, size_t) { return -1; }
ssize_t ShortWrite(int fd, const void* bytes, size_t length) {
  return ::write(fd, bytes, std::min<size_t>(length, 100)) > 0 ? 0 : -1;
}

// A failed build leaves the file it was to replace byte for byte, and no
// temporary file beside it.
TEST(PathwerkConnBuilder, AFailedBuildLeavesThePreviousFile) {
  Network net(Grid(3, 3));
  const BuiltFile file(net.ctx(), 1);
  ASSERT_EQ(file.result(), 0);
  Network other(Grid(5, 2));
  for (const pathwerk::ConnWriteFn write : {FailingWrite, ShortWrite}) {
    pathwerk::connBuildWrite = write;
    const ConnBuildParams params{1, nullptr, 0};
    EXPECT_EQ(PathwerkBuildConnectivity(other.ctx(), file.path().c_str(), &params), PATHWERK_ERR_CONN_WRITE);
    pathwerk::connBuildWrite = ::write;
    EXPECT_EQ(ReadAll(file.path()), file.bytes());
    EXPECT_EQ(FilesIn(file.folder()), std::vector<std::string>{"network.conn"});
  }
  const std::string missing = file.folder() + "/no such folder/network.conn";
  const ConnBuildParams params{1, nullptr, 0};
  EXPECT_EQ(PathwerkBuildConnectivity(other.ctx(), missing.c_str(), &params), PATHWERK_ERR_CONN_OPEN);
  EXPECT_EQ(FilesIn(file.folder()), std::vector<std::string>{"network.conn"});
}

// A road stopped at every point by the manoeuvre items of each stretch needs an
// entry at every point: past about 5,400 of them its record no longer fits
// one block.
TEST(PathwerkConnBuilder, ARecordLargerThanABlockIsRefused) {
  const auto road = [](int32_t points) {
    std::vector<tgxwrite::Point> ps;
    for (int32_t i = 0; i < points; ++i) ps.push_back({i * 8, 0});
    return std::vector<Road>{{ps, "L1 R7"}};
  };
  {
    Network net(road(5000));
    const BuiltFile file(net.ctx(), 1);
    EXPECT_EQ(file.result(), 0);
  }
  Network net(road(6000));
  const BuiltFile file(net.ctx(), 1);
  EXPECT_EQ(file.result(), PATHWERK_ERR_INTERNAL);
  EXPECT_TRUE(FilesIn(file.folder()).empty());
}

// Destroying a handle with a file open frees the file, its page cache and
// its bucket table (the sanitizer's leak check sees the rest).
TEST(PathwerkConnBuilder, DestroyClosesAnOpenFile) {
  Network net(Grid(3, 3));
  const BuiltFile file(net.ctx(), 1);
  ASSERT_EQ(file.result(), 0);
  RouteContext* ctx = nullptr;
  ASSERT_EQ(PathwerkCreate(&ctx, net.reader()), 1);
  ASSERT_EQ(file.AttachTo(ctx, BuiltFile::kFromDisk, 1), 0);
  uintptr_t out[3] = {};
  ASSERT_EQ(PathwerkReadConnParam(ctx, out), 0);
  EXPECT_EQ(PathwerkDestroy(ctx), 1);
}

}  // namespace
}  // namespace pathwerk_test
