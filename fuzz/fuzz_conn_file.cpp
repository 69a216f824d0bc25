// The route engine's connectivity file reader. An input is a list of patches
// over a small sample file (five 65,536-byte blocks with one feature, a
// bucket index of two blocks, two nodes and a link), optionally cut short. The bytes are attached as an
// image of their length and, written to a file, through the page cache with
// a one-page budget; then every look-up runs over them. Both ways must give
// the same code, every code must be one the reader documents, and the
// unpatched sample must read back whole.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "conn_sample_file.h"
#include "road_network.h"
#include "tgx_writer.h"

namespace {

using namespace pathwerk_test::conn_sample;

// The tests' interpretation reads the road texts, which patches can make
// unreadable (it throws then): such a road is closed, as a text without a
// road is.
void totalFeatureInterpretation(const AttributeList* in, uintptr_t request, void* out, uintptr_t context) {
  try {
    pathwerk_test::FeatureInterpretation(in, request, out, context);
  } catch (const std::exception&) {
    auto* info = static_cast<FeatureTravelInfo*>(out);
    info->along.level = info->against.level = -1;
  }
}

struct Fixture {
  std::vector<uint8_t> map;
  Geodexer* reader = nullptr;
  RouteContext* ctx = nullptr;
  std::string path = "/tmp/fuzz-conn-file-" + std::to_string(getpid());
  std::vector<uint8_t> sample;

  Fixture() {
    std::string error;
    if (!tgxwrite::buildTgx(pathwerk_test::MapOf(pathwerk_test::Grid(1, 1)), &map, &error)) Fail("map", error.c_str());
    reader = GeodexerCreate(nullptr, nullptr);
    if (GeodexerOpenIndirect(reader, &map, tgxwrite::readFromBytes, 4 << 20) != 1) Fail("open", "");
    PathwerkAttrInterp(reader, totalFeatureInterpretation, pathwerk_test::SegmentInterpretation, 0,
                       pathwerk_test::kMinCost);
    if (PathwerkCreate(&ctx, reader) != 1) Fail("handle", "");
    sample = SampleFile(static_cast<uint32_t>(fTgxRdrNSources(reader))).bytes();
  }
  ~Fixture() {
    PathwerkDestroy(ctx);
    GeodexerDestroy(reader);
    std::remove(path.c_str());
  }
  [[noreturn]] static void Fail(const char* what, const char* detail) {
    std::fprintf(stderr, "fuzz_conn_file: %s %s\n", what, detail);
    std::abort();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

bool documented(int32_t code) {
  switch (code) {
    case 0: case 1: case PATHWERK_ERR_MEMORY: case PATHWERK_ERR_CONN_FORMAT: case PATHWERK_ERR_CONN_READ:
    case PATHWERK_ERR_CONN_SOURCES: case PATHWERK_ERR_INTERNAL: return true;
    default: return false;
  }
}

int32_t attachedImage(Fixture& f, const std::vector<uint8_t>& bytes) {
  int32_t r = PathwerkSetConnectivity(f.ctx, bytes.data(), bytes.size());
  if (r == 0) {
    r = ReadEverything(f.ctx);
    uintptr_t param[3];
    if (PathwerkGetConnParam(bytes.data(), param) != 0 || param[2] > bytes.size()) Fixture::Fail("parameters", "");
  }
  PathwerkCloseConnectivity(f.ctx);
  return r;
}

int32_t attachedFile(Fixture& f, const std::vector<uint8_t>& bytes) {
  FILE* out = std::fopen(f.path.c_str(), "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
    Fixture::Fail("write", f.path.c_str());
  int32_t r = PathwerkOpenConnectivity(f.ctx, f.path.c_str(), 0, 0);
  if (r == 0) {
    r = ReadEverything(f.ctx);
    uintptr_t param[3];
    if (PathwerkReadConnParam(f.ctx, param) != 0 || param[2] > bytes.size()) Fixture::Fail("read parameters", "");
  }
  PathwerkCloseConnectivity(f.ctx);
  return r;
}

}  // namespace

// Input: a flag byte (bit 0: cut the file to the length in the next four
// bytes, modulo its size), then patches of {u32 offset modulo the size, u8
// count, count bytes}.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& f = fixture();
  std::vector<uint8_t> bytes = f.sample;
  size_t at = 0;
  size_t length = bytes.size();
  if (size > 0 && (data[at++] & 1) && size >= at + 4) {
    uint32_t cut;
    std::memcpy(&cut, data + at, 4);
    at += 4;
    length = cut % bytes.size();
  }
  bool patched = false;
  while (at + 5 <= size) {
    uint32_t offset;
    std::memcpy(&offset, data + at, 4);
    const size_t count = std::min<size_t>(data[at + 4], size - at - 5);
    at += 5;
    offset %= static_cast<uint32_t>(bytes.size());
    const size_t fits = std::min(count, bytes.size() - offset);
    std::memcpy(&bytes[offset], data + at, fits);
    patched = patched || (fits > 0 && std::memcmp(&bytes[offset], &f.sample[offset], fits) != 0);
    at += count;
  }
  bytes.resize(length);
  const int32_t image = attachedImage(f, bytes);
  const int32_t file = attachedFile(f, bytes);
  if (!documented(image) || !documented(file)) Fixture::Fail("undocumented code", std::to_string(image).c_str());
  if (image != file) Fixture::Fail("image and file differ", (std::to_string(image) + " " + std::to_string(file)).c_str());
  if (!patched && length == f.sample.size() && image != 1) Fixture::Fail("the sample does not read back", "");
  return 0;
}
