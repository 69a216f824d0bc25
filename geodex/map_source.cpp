/*
 * Creates and frees map sources and fills them from a map file, a container entry or a caller's
 * bounds and level masks. loadHeader parses the header first, since the record check and the
 * metadata read take their offsets from it. loadMemberHeader falls back on loadHeader when the
 * entry's header copy is too small, then puts the entry's texts over the metadata. Either way the
 * levels, descriptor size and caches are set up last, once the header is accepted. A source filled
 * by TgxSrcF3 has no file behind it, so TgxSrcF6 finds no key in it.
 */
#include "map_source.h"
#include "guard.h"
#include "held_record.h"

#include <cstring>
#include <new>

#include "block_buffer.h"
#include "handle.h"
#include "index_pages.h"
#include "le_bytes.h"
#include "map_file.h"

namespace geodex {

namespace {

constexpr uint32_t kNoIndexLastKey = 0x7fffffff;
constexpr uint32_t kOffsetBytes = 4;

int32_t noBytes(void*, uint32_t, uint32_t, void*, uint32_t) { return 0; }

HeaderResult finishSetup(Geodexer* handle, TgxSource* source) {
  source->lowLevel = source->header.lowestLevel();
  source->highLevel = source->header.highestLevel();
  source->descriptorSize = source->header.descriptorSize();
  if (!initSourceCaches(source->caches, handle->arena, static_cast<uint16_t>(source->number)))
    return HeaderResult::kNoMemory;
  return HeaderResult::kAccepted;
}

// The parser also takes source->fileSize, so a caller that knows the size must set it first.
HeaderResult parseHeaderBytes(const uint8_t* bytes, size_t count, TgxSource* source) {
  switch (parseTgxHeader(bytes, count, source->fileSize, &source->header)) {
    case HeaderParse::kShort: return HeaderResult::kShort;
    case HeaderParse::kBad: return HeaderResult::kBad;
    case HeaderParse::kOk: break;
  }
  return HeaderResult::kAccepted;
}

// The offset table's closing entry is where the last record ends: a file that stops
// before it (cut short in a copy) is not the map its header describes. Reads reach only
// the first 4 GB, as record reads do.
bool recordsFitFile(Geodexer* handle, TgxSource* source) {
  const TgxHeader& h = source->header;
  // The table has recordCount + 1 entries: with the table at 1000 and 10 records, the closing
  // entry is at 1040.
  const uint64_t closingAt = uint64_t{h.offsetTableOffset} + uint64_t{kOffsetBytes} * h.recordCount;
  const uint8_t* bytes = nullptr;
  if (closingAt > UINT32_MAX) return false;
  if (readThroughBlock(handle, source, static_cast<uint32_t>(closingAt), kOffsetBytes, &bytes) < kOffsetBytes)
    return false;
  return readU32(bytes) <= source->fileSize;
}

}  // namespace

HeaderResult loadHeader(Geodexer* handle, TgxSource* source) {
  // The map file's size is 0 until it has been opened, and a size of 0 skips the record check
  // below.
  if (source->file) source->fileSize = source->file->size;
  const uint8_t* bytes = nullptr;
  const uint32_t got = readThroughBlock(handle, source, 0, kHeaderReadBytes, &bytes);
  const HeaderResult parsed = parseHeaderBytes(bytes, got, source);
  if (parsed != HeaderResult::kAccepted) return parsed;
  if (source->fileSize != 0 && !recordsFitFile(handle, source)) return HeaderResult::kBad;
  const TgxHeader& h = source->header;
  if (h.metadataLength > 0) {
    if (readThroughBlock(handle, source, h.metadataOffset, h.metadataLength, &bytes) < h.metadataLength)
      return HeaderResult::kBad;
    // parseMetadata copies the text into strings, so the metadata does not depend on the block
    // buffer afterwards.
    source->metadata = parseMetadata(bytes, h.metadataLength);
  } else {
    source->metadata = Metadata{};
    // A map without a metadata block still counts as loaded, with no values present.
    source->metadata.loaded = true;
  }
  return finishSetup(handle, source);
}

HeaderResult loadMemberHeader(Geodexer* handle, TgxSource* source) {
  const MemberDescriptor& m = *source->member;
  if (m.header.size() < kHeaderMinBytes) {
    // A layer entry carries no full header copy: the member's file has it.
    const HeaderResult r = loadHeader(handle, source);
    if (r != HeaderResult::kAccepted) return r;
  } else {
    const HeaderResult parsed = parseHeaderBytes(m.header.data(), m.header.size(), source);
    if (parsed != HeaderResult::kAccepted) return parsed;
  }
  Metadata& meta = source->metadata;
  // The language field may fill all four bytes without a closing NUL, so its length is bounded.
  const std::string language(reinterpret_cast<const char*>(m.language),
                             strnlen(reinterpret_cast<const char*>(m.language), 4));
  // The order must follow MetadataKey, as the loop index serves both. An empty text also replaces
  // a value read from the file, and value() then returns null.
  const std::string* texts[kMetaKeyCount] = {&m.fileName, &m.compile, &m.encoding, &language};
  for (int key = 0; key < kMetaKeyCount; ++key) {
    meta.present[key] = !texts[key]->empty();
    meta.values[key] = *texts[key];
  }
  // If loadHeader ran above, it has already gone through finishSetup, and ready caches are not set
  // up again.
  return source->caches.ready ? HeaderResult::kAccepted : finishSetup(handle, source);
}

}  // namespace geodex

using namespace geodex;

extern "C" {

TgxSource* TgxSrcF1(void) {
  auto* source = new (std::nothrow) TgxSource();
  if (!source) return nullptr;
  // The nothrow new covers only the object itself; resize can still throw, and the exception must
  // not leave a C function.
  try {
    source->ranges.resize(kInitialRangeCapacity);
  } catch (const std::bad_alloc&) {
    delete source;
    return nullptr;
  }
  // Gives read a callable function from the start; it reports 0 bytes until a real reader is set.
  source->read = noBytes;
  return source;
}

// The owner's records and the caches are released while the source still exists, then the object
// is freed. Its map file record is not touched here.
void TgxSrcF2(TgxSource* source) {
  if (!source) return;
  if (source->owner) forgetSourceRecords(source->owner, source);
  clearSourceCaches(source->caches);
  delete source;
}

int32_t TgxSrcF3(TgxSource* source, const BinPoint* lowerLeft, const BinPoint* upperRight, uint8_t flags, uint8_t level,
                 const uint16_t* eightLevelMasks) {
  return guarded(nullptr, [&]() -> int32_t {
    if (!source || !lowerLeft || !upperRight || !eightLevelMasks) return GEODEX_ERR_ARGUMENT;
    source->read = noBytes;
    source->readContext = nullptr;
    source->holdsFile = false;
    source->header = TgxHeader{};
    source->header.version = 0x10;
    source->header.flags = flags;
    source->header.rect = BinRect{lowerLeft->x, lowerLeft->y, upperRight->x, upperRight->y};
    // The copy takes the full size of header.levelMasks, so the caller's array must be at least
    // that long.
    std::memcpy(source->header.levelMasks, eightLevelMasks, sizeof source->header.levelMasks);
    source->descriptorSize = source->header.descriptorSize();
    source->lowLevel = 1;
    source->highLevel = level;
    source->summary = IndexSummary{};
    // Marked as built by hand, because noBytes could deliver no index to build it from; one group
    // spans keys 0 to kNoIndexLastKey.
    source->summary.built = true;
    source->summary.groupSize = kMinGroupSize;
    source->summary.groupCount = 1;
    source->summary.groups.push_back(IndexGroup{0, kNoIndexLastKey});
    return 1;
  });
}

void TgxSrcF5(TgxSource* source, int32_t a, int32_t b) {
  if (!source) return;
  // The bounds may come in either order: 7, 3 is stored as 3..7.
  source->queryLow = a < b ? a : b;
  source->queryHigh = a < b ? b : a;
  source->queryLevelsSet = true;
}

uint32_t TgxSrcF6(TgxSource* source, uint32_t key, int32_t direction) {
  if (!source || !source->owner || !source->holdsFile) return kNoKey;
  return nearestHeldKey(source->owner, source, key, direction);
}

}  // extern "C"
