// Fuzzes the reader of Tgm map containers.
//
// Input: the bytes of one container, written to one fixed file per process
// (containers are opened by path) in a folder of its own. That folder also
// holds the two golden member maps small.tgx and old.tgx, rebuilt by the
// writer from tools/tests/data. Member entries name those maps, or in.tgm to
// read the container itself as a member map (its entry's header copy then
// points into the container's own bytes). Every member is opened with
// GeodexerAutoOpen, the layers of one kind (the input's length mod 4) with
// GeodexerAutoOpenCarto, and each handle that got sources is read as in
// tgx_exercise.h.
//
// Member paths would let the input open any file of the machine, so an
// input whose entries name anything but a plain file name (no '/') is
// skipped: the walk over the entries below mirrors the reader's.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "geodex.h"
#include "test_maps.h"
#include "tgx_exercise.h"
#include "tgx_writer.h"

namespace {

constexpr int32_t kArenaBytes = 256 * 1024;
constexpr size_t kFirstMemberAt = 57, kMemberCountAt = 65, kFirstLayerAt = 67, kLayerCountAt = 75;
constexpr size_t kEntryFixedBytes = 647;
constexpr size_t kPathAt = 5, kPathWidth = 256, kHeaderLengthAt = 645;
constexpr const char* kMemberDescriptions[] = {"small", "old"};

uint32_t U16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

// A member path that stays inside the container's folder.
bool PlainName(const uint8_t* field) {
  for (size_t i = 0; i + 1 < kPathWidth && field[i]; ++i) {
    if (field[i] == '/') return false;
  }
  return true;
}

// The entries the reader would walk from the offset and count at countAt.
bool EntriesArePlain(const uint8_t* data, size_t size, size_t offsetAt, size_t countAt) {
  if (size < countAt + 2) return true;
  uint64_t offset = U32(data + offsetAt);
  const uint32_t count = U16(data + countAt);
  for (uint32_t i = 0; i < count && offset <= INT32_MAX; ++i) {
    if (offset + kEntryFixedBytes > size) return true;  // the reader's walk ends here too
    const uint8_t* entry = data + offset;
    if (!PlainName(entry + kPathAt)) return false;
    offset += kEntryFixedBytes + U16(entry + kHeaderLengthAt);
  }
  return true;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  TGX_CHECK(f != nullptr);
  TGX_CHECK(std::fwrite(data, 1, size, f) == size || size == 0);
  std::fclose(f);
}

// The folder of this process, with the member maps; removed at exit.
const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/fuzz-tgx-container-XXXXXX";
    TGX_CHECK(mkdtemp(pattern) != nullptr);
    for (const char* name : kMemberDescriptions) {
      const std::vector<uint8_t> bytes = BuildTestMap(name);
      WriteFile(std::string(pattern) + "/" + name + ".tgx", bytes.data(), bytes.size());
    }
    return std::string(pattern);
  }();
  return folder;
}

void RemoveFolder() { std::filesystem::remove_all(Folder()); }

const std::string& ContainerPath() {
  static const std::string path = [] {
    const std::string& folder = Folder();  // made before the remover is registered, so it outlives it
    std::atexit(RemoveFolder);
    return folder + "/in.tgm";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!EntriesArePlain(data, size, kFirstMemberAt, kMemberCountAt) ||
      !EntriesArePlain(data, size, kFirstLayerAt, kLayerCountAt)) {
    return 0;
  }
  const std::string& path = ContainerPath();
  WriteFile(path, data, size);
  const uint32_t salt = static_cast<uint32_t>(size);

  Geodexer* h = GeodexerCreate(nullptr, nullptr);
  TGX_CHECK(GeodexerAssociateDataset(h, path.c_str()) == 1);
  const int32_t members = GeodexerAutoOpen(h, kArenaBytes);
  TGX_CHECK(members >= 0 && members <= 0xffff, members);
  const int32_t sources = fTgxRdrNSources(h);
  TGX_CHECK(sources >= 0 && sources <= members, sources, members);
  uint32_t mapLayers = 0, resolution = 0;
  const int32_t layers = GeodexerGetNumMapLayers(h, &mapLayers);
  TGX_CHECK(layers >= 0 && layers <= 0xffff, layers);
  TGX_CHECK(GeodexerGetResolution(h, 0, &resolution) == 1);

  Geodexer* layered = GeodexerCreate(nullptr, nullptr);
  const int32_t kindLayers = GeodexerAutoOpenCarto(h, layered, static_cast<uint8_t>(salt % 4), kArenaBytes);
  TGX_CHECK(kindLayers == layers, kindLayers, layers);
  TGX_CHECK(fTgxRdrNSources(layered) <= layers, fTgxRdrNSources(layered), layers);

  if (sources > 0) tgx_fuzz::Exercise(h, salt);
  if (fTgxRdrNSources(layered) > 0) tgx_fuzz::Exercise(layered, salt);
  GeodexerDestroy(layered);
  GeodexerDestroy(h);
  return 0;
}
