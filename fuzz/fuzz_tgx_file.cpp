// Fuzzes the reader of Tgx map files.
//
// Input: the bytes of one map file, served through the reader's read
// callback. The input's length picks how the handle gets its memory and
// reads: a heap arena of 256 KB reading exact record spans (block read 0); a
// caller's buffer of 160 KB (GeodexerCreateWithBuffer) with neighbour
// loading (8 KB); or a handle given its buffer by GeodexerAddBuffer reading
// 64 KB blocks (1 KB), holding the map twice as two sources. Every held record is then read through the accessors,
// every feature's identifier goes through export and import, and the feature scan, two queries and a nearest search run
// (tgx_exercise.h).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "geodex.h"
#include "tgx_exercise.h"

namespace {

constexpr int32_t kHeapArenaBytes = 256 * 1024;
// The block buffer takes 64 KB of an arena; a small one makes the caches
// evict and refuse.
constexpr int32_t kBufferArenaBytes = 160 * 1024;
constexpr int32_t kNeighbourBlockReadKb = 8;
constexpr int32_t kWholeBlockReadKb = 1;

struct Input {
  const uint8_t* data;
  size_t size;
};

int32_t ReadInput(void* context, uint32_t offset, uint32_t length, void* buffer, uint32_t) {
  const Input* in = static_cast<const Input*>(context);
  if (offset >= in->size) return 0;
  const size_t n = std::min<size_t>(length, in->size - offset);
  std::memcpy(buffer, in->data + offset, n);
  return static_cast<int32_t>(n);
}

// An open gives the source count (0 for a short header), -3 or -5.
void Opened(int32_t result) {
  TGX_CHECK(result == 0 || result == 1 || result == GEODEX_ERR_MEMORY || result == GEODEX_ERR_HEADER, result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const uint32_t salt = static_cast<uint32_t>(size);
  static std::vector<uint8_t> arenaBuffer(kBufferArenaBytes);
  Geodexer* h = nullptr;
  switch (size % 3) {
    case 0:
      h = GeodexerCreate(nullptr, nullptr);
      GeodexerSetBlockRead(h, 0);
      Opened(GeodexerOpenIndirect(h, &in, ReadInput, kHeapArenaBytes));
      break;
    case 1:
      h = GeodexerCreateWithBuffer(arenaBuffer.data(), kBufferArenaBytes, nullptr, nullptr);
      TGX_CHECK(h != nullptr);
      GeodexerSetBlockRead(h, kNeighbourBlockReadKb);
      Opened(GeodexerOpenIndirect(h, &in, ReadInput, 0));
      break;
    default:
      h = GeodexerCreate(nullptr, nullptr);
      TGX_CHECK(GeodexerAddBuffer(h, arenaBuffer.data(), kBufferArenaBytes) == 1);
      GeodexerSetBlockRead(h, kWholeBlockReadKb);
      Opened(GeodexerOpenIndirect(h, &in, ReadInput, 0));
      if (fTgxRdrNSources(h) == 1) {
        TGX_CHECK(GeodexerOpenIndirect(h, &in, ReadInput, 0) == 2);
      }
      break;
  }
  const int32_t sources = fTgxRdrNSources(h);
  TGX_CHECK(sources >= 0 && sources <= 2, sources);
  if (sources > 0) tgx_fuzz::Exercise(h, salt);
  GeodexerDestroy(h);
  return 0;
}
