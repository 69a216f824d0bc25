// Fuzzes the request of GeodexerGetData, which comes from outside the
// reader (a client asking for the map data it lacks).
//
// Input: u16 buffer size selector, one flag byte, then the request. The
// buffer holds (selector % 8200) - 8 bytes, so sizes below the 16-byte head
// are tried too. Flag bit 0 writes the request's own length into its first
// four bytes, so that the fuzzer reaches the sections without having to
// match it. The maps are the golden small.tgx and small-z.tgx (rebuilt by
// the writer from tools/tests/data), opened as sources 1 and 2 into one
// handle with a small arena. Their rectangles bound the cover of any area,
// so one input stays fast.
//
// Checks: the result is an error code or a byte count inside the buffer;
// the head agrees with it; the entries fill it exactly, each naming a
// selected source, in key and part order per source; every record entry is
// the decoded part that holding the record gives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geodex.h"
#include "test_maps.h"
#include "tgx_writer.h"

namespace {

constexpr int32_t kArenaBytes = 256 * 1024;
constexpr size_t kSelectorBytes = 3;
constexpr uint32_t kBufferSizes = 8200;
constexpr int32_t kBufferBelowHead = 8;
constexpr uint32_t kHeadBytes = 16, kDescriptorBytes = 36, kEntryHeadBytes = 8, kAbsentBytes = 10;
constexpr uint32_t kSmallestPart = 58;

#define CHECK(condition)                                                                 \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

uint32_t U16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

struct Maps {
  std::vector<uint8_t> plain = BuildTestMap("small");
  std::vector<uint8_t> compressed = BuildTestMap("small-z");
};

// The record entry's part equals what holding the record gives. The held
// part's start is found through its text area (at the offset its u16 at 36
// gives), the one address inside the part that the public accessors hand
// out; a part without texts is compared by its point count.
void CheckAgainstHeld(Geodexer* h, uint32_t key, uint32_t permanentId, uint32_t part, const uint8_t* bytes,
                      uint32_t length) {
  constexpr uint32_t kPointCountAt = 30, kTextAreaAt = 36;
  const int32_t source = SrcPermID2Num(h, permanentId);
  CHECK(source >= 0);
  const RecordRef ref{key, static_cast<uint16_t>(source), static_cast<uint16_t>(part)};
  HeldRecord* held = nullptr;
  CHECK(TgxRdrGetRecord(h, &ref, &held, nullptr) == 1);
  uint8_t* texts = nullptr;
  if (TgxRecAttr(held, 0, &texts) == 1) {
    const uint8_t* body = texts - U16(bytes + kTextAreaAt);
    CHECK(U16(body) == length && std::memcmp(body, bytes, length) == 0);
  } else {  // a part without texts
    CHECK(fTgxRecNPoints(held) == static_cast<int32_t>(U16(bytes + kPointCountAt)));
  }
  TgxRdrReleaseRecord(held);
}

void CheckAnswer(Geodexer* h, const uint8_t* b, int32_t result, int32_t bufferBytes) {
  CHECK(result >= static_cast<int32_t>(kHeadBytes) && result <= bufferBytes);
  const uint32_t end = static_cast<uint32_t>(result);
  CHECK(U32(b) == end && U32(b + 4) == 0);
  std::set<uint32_t> selected;
  uint32_t at = U32(b + 12);
  if (U32(b + 8) != 0) {
    CHECK(U32(b + 8) == kHeadBytes);
    const uint32_t count = U16(b + kHeadBytes);
    CHECK(at == kHeadBytes + 2 + kDescriptorBytes * count);
    for (uint32_t i = 0; i < count; ++i) selected.insert(U16(b + kHeadBytes + 2 + kDescriptorBytes * i));
  } else {
    CHECK(at == kHeadBytes);
  }
  std::pair<uint32_t, uint64_t> last{0, 0};  // source, then key << 16 | part
  while (at < end) {
    CHECK(at + kAbsentBytes <= end);
    const uint32_t key = U32(b + at), id = U16(b + at + 4), part = U16(b + at + 6), length = U16(b + at + 8);
    CHECK(selected.count(id) == 1);
    const std::pair<uint32_t, uint64_t> here{id, uint64_t{key} << 16 | part};
    CHECK(here.first != last.first || here.second > last.second);
    last = here;
    if (length == 0) {
      at += kAbsentBytes;
      continue;
    }
    CHECK(length >= kSmallestPart && at + kEntryHeadBytes + length <= end);
    CheckAgainstHeld(h, key, id, part, b + at + kEntryHeadBytes, length);
    at += kEntryHeadBytes + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Maps maps;
  if (size < kSelectorBytes) return 0;
  const int32_t bufferBytes = static_cast<int32_t>(U16(data) % kBufferSizes) - kBufferBelowHead;
  std::vector<uint8_t> request(data + kSelectorBytes, data + size);
  if ((data[2] & 1) && request.size() >= 4) {
    const uint32_t length = static_cast<uint32_t>(request.size());
    std::memcpy(request.data(), &length, 4);
  }

  Geodexer* h = GeodexerCreate(nullptr, nullptr);
  CHECK(h != nullptr);
  CHECK(GeodexerOpenIndirect(h, const_cast<std::vector<uint8_t>*>(&maps.plain), tgxwrite::readFromBytes, kArenaBytes) ==
        1);
  CHECK(GeodexerOpenIndirect(h, const_cast<std::vector<uint8_t>*>(&maps.compressed), tgxwrite::readFromBytes,
                             kArenaBytes) == 2);
  std::vector<uint8_t> buffer(static_cast<size_t>(bufferBytes > 0 ? bufferBytes : 0));
  uint32_t progress = 7;
  // A null request when it is empty, so that the null check is reached too.
  const int32_t result = GeodexerGetData(h, request.empty() ? nullptr : request.data(),
                                         static_cast<int32_t>(request.size()), buffer.data(), bufferBytes, &progress);
  if (result < 0) {
    CHECK(result == GEODEX_ERR_ARGUMENT || result == GEODEX_ERR_INCONSISTENT);
    CHECK(GeodexerError(h) == result);
  } else {
    CHECK(progress <= 1);
    CheckAnswer(h, buffer.data(), result, bufferBytes);
  }
  GeodexerDestroy(h);
  return 0;
}
