// The writer, given descriptions of the golden maps, must write them byte
// for byte (compressed maps differ only in their zlib streams, which the
// reader's round-trip tests cover).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "tgx_writer.h"

namespace {

// A path that cannot be opened gives an empty vector, not an error, because the iterators then
// start at the end. The container test's loader relies on this to notice a missing member.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fixture(const std::string& name) { return KAVIO_TEST_DATA "/tgx/" + name; }

// EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that returns a value. On a
// parse error the test is marked failed, and the description comes back as far as it was filled.
tgxwrite::Description describe(const std::string& name) {
  std::ifstream in(std::string(TGX_TEST_DATA) + "/" + name);
  tgxwrite::Description d;
  std::string error;
  EXPECT_TRUE(tgxwrite::parseDescription(in, &d, &error)) << error;
  return d;
}

TEST(TgxWriter, RebuildsTheUncompressedGoldenMapsExactly) {
  for (const char* name : {"small", "old"}) {
    SCOPED_TRACE(name);
    const tgxwrite::Description d = describe(std::string(name) + ".txt");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(tgxwrite::buildTgx(d.map, &bytes, &error)) << error;
    EXPECT_EQ(readFile(fixture(std::string(name) + ".tgx")), bytes);
  }
}

TEST(TgxWriter, RebuildsTheGoldenContainerExactly) {
  const tgxwrite::Description d = describe("pair.txt");
  ASSERT_TRUE(d.isContainer);
  std::vector<uint8_t> bytes;
  std::string error;
  // An empty file counts as unreadable, so buildTgm stops with its own message for that member.
  const auto load = [](const std::string& path, std::vector<uint8_t>* out) {
    *out = readFile(fixture(path));
    return !out->empty();
  };
  ASSERT_TRUE(tgxwrite::buildTgm(d.container, load, &bytes, &error)) << error;
  EXPECT_EQ(readFile(fixture("pair.tgm")), bytes);
}

// The wide part fails whatever corner its key has: x 0 and x 70000 cannot both lie within 65535
// units of one base.
TEST(TgxWriter, RefusesWhatTheFormatCannotHold) {
  struct Case {
    const char* what;
    const char* text;
  } cases[] = {
      {"two records with one key", "tgx\nrecord key=5\nfeature 1 1|a|\npt 0 0\nrecord key=5\nfeature 1 1|b|\npt 0 0\n"},
      {"a part wider than 4-byte points reach", "tgx\nrecord key=5\nfeature 1 1|a|\npt 0 0 70000 0\n"},
      {"a point outside a feature", "tgx\nrecord key=5\npt 0 0\n"},
      {"a text without its separators", "tgx\nrecord key=5\nfeature 1 nobars\n"},
      {"an unknown statement", "tgx\nsomething\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.text);
    tgxwrite::Description d;
    std::string error;
    std::vector<uint8_t> bytes;
    // Either step may do the refusing. buildTgx runs only on a description that parsed, so the
    // message comes from the step that failed.
    const bool ok = tgxwrite::parseDescription(in, &d, &error) && tgxwrite::buildTgx(d.map, &bytes, &error);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
