// A map source: the in-memory object that reads one Tgx file, one container
// member or a caller's data for a Geodexer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "container_format.h"
#include "geodex.h"
#include "index_summary.h"
#include "metadata.h"
#include "quadix.h"
#include "record_walk.h"
#include "source_caches.h"
#include "tgx_header.h"

namespace geodex {

inline constexpr int32_t kInitialRangeCapacity = 200;

// Position of the walk over cached parts (TgxSrcF4).
struct CachedWalk {
  bool started = false;
  uint32_t key = 0;
  uint16_t part = 0;
};

// One record index entry: keys first..last are records firstRecord onward.
struct IndexEntry {
  uint32_t firstKey;
  uint32_t lastKey;
  uint32_t firstRecord;
};

}  // namespace geodex

struct TgxSource {
  GeodexReadFn read = nullptr;
  void* readContext = nullptr;

  int32_t lowLevel = 0;  // resolution range present in the file
  int32_t highLevel = 0;
  int32_t queryLow = 0;  // resolution range of the current query
  int32_t queryHigh = 0;
  bool queryLevelsSet = false;

  // Query polygon of the query side, and the key ranges covering it.
  std::vector<BinPoint> polygon;
  std::vector<KeyRange> ranges;
  int32_t rangeCount = 0;
  geodex::WalkState walk;

  Geodexer* owner = nullptr;
  int32_t number = 0;      // index in the owner's source table
  bool holdsFile = false;  // false for a source made by TgxSrcF3

  geodex::TgxHeader header{};
  uint64_t fileSize = 0;  // 0 when unknown
  geodex::IndexSummary summary;
  geodex::IndexEntry currentEntry{};
  int64_t currentEntryNumber = -1;

  geodex::Metadata metadata;
  uint16_t permanentId = 0;
  uint32_t descriptorSize = 10;
  geodex::SourceCaches caches;

  bool failed = false;  // a record could not be read or decoded
  bool ended = false;   // the offset table runs past the data: no key is held any more
  uint32_t featureAccesses = 0;
  geodex::CachedWalk cachedWalk;

  TgxMapFile* file = nullptr;  // closed with the handle when set
  std::unique_ptr<geodex::MemberDescriptor> member;
};

namespace geodex {

enum class HeaderResult { kAccepted, kShort, kBad, kNoMemory };

// Reads the first bytes of the source through the block buffer, parses the
// header, loads the metadata and sets up the caches.
HeaderResult loadHeader(Geodexer* handle, TgxSource* source);
// The same from a container entry's header copy and texts; reads the header
// from the member's file when the entry carries no complete copy.
HeaderResult loadMemberHeader(Geodexer* handle, TgxSource* source);

}  // namespace geodex
