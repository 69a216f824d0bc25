// The Geodexer handle: one flat record through which every client reaches
// map data. The C header keeps it opaque; the reader's own code sees it here.
#pragma once

#include <cstdint>
#include <vector>

#include "block_buffer.h"
#include "container_format.h"
#include "data_extraction.h"
#include "feature_scan.h"
#include "geodex.h"
#include "held_record.h"

namespace geodex {

struct QueryState;

inline constexpr int32_t kInitialSourceCapacity = 30;
inline constexpr int32_t kSourceCapacityStep = 10;
inline constexpr int32_t kDefaultFileLimit = 10;
inline constexpr int32_t kMaxBlockReadKb = 65536;
inline constexpr int kChainClasses = 6;
inline constexpr uint32_t kChainDefault = 256;
inline constexpr int kReadCostParameters = 7;
inline constexpr int kWorkBuffers = 3;
inline constexpr int32_t kNoCost = 0x7fffffff;

// A walk over a source's records for the key walk of a query: the next
// decoded part, or null when the source has no more.
using RecordWalkFn = const uint8_t* (*)(Geodexer* handle, TgxSource* source);

bool handleIsValid(const Geodexer* handle);

}  // namespace geodex

struct Geodexer {
  uint32_t magic = GEODEX_MAGIC;
  char datasetPath[256] = {};
  uint32_t containerOpen = 0;
  geodex::ContainerHeader container{};
  int32_t resolution = 0;
  int32_t lastError = 0;

  // Source table: capacity grows by kSourceCapacityStep when full.
  TgxSource** sources = nullptr;
  uint32_t* sourceWords = nullptr;
  int32_t sourceCount = 0;
  int32_t sourceCapacity = 0;

  // Union of the sources' rectangles and level ranges.
  BinRect rect{};
  int32_t lowLevel = 0;
  int32_t highLevel = 0;

  TgxMapFile* files = nullptr;  // in order of opening
  int32_t openFiles = 0;
  int32_t fileLimit = geodex::kDefaultFileLimit;

  GeodexEditFn editFunctions[4] = {};
  GeodexQualFn qualFn = nullptr;
  uintptr_t qualContext = 0;
  geodex::RecordWalkFn recordWalk = nullptr;

  HeldRecord slots[geodex::kHeldSlots];

  // Route-attribute interpretation.
  GeodexFeatAttrFn featAttrFn = nullptr;
  GeodexSegAttrFn segAttrFn = nullptr;
  uintptr_t attrContext = 0;
  int32_t minCost = 0;
  int32_t attrCycle = 0;

  uint32_t chainIndicators[geodex::kChainClasses] = {};
  uint8_t chainBytes[geodex::kChainClasses] = {};
  uint32_t chainWords[geodex::kChainClasses] = {};
  int32_t currentSource = 0;

  geodex::BlockBuffer block;
  TgxArena* arena = nullptr;
  uint32_t livesInArena = 0;
  int32_t blockReadKb = 0;
  int32_t readCost[geodex::kReadCostParameters] = {0, 19, 0, 7, 16384, 6144, 30720};
  uint32_t cacheAccesses = 0;
  uint32_t cacheReads = 0;

  char* workBuffers[geodex::kWorkBuffers] = {};
  int32_t workSizes[geodex::kWorkBuffers] = {};
  uint32_t overlapClip = 1;

  // Filters and walk of the query side (query.h); made with the handle.
  geodex::QueryState* query = nullptr;

  // Heap memory given to the arena by the opens, freed with the handle.
  std::vector<void*> arenaMemory;

  // Feature identifiers: the segment table of the last TgxSegmentIDs or
  // TgxFeatureSegmentIDs, and the scan over all features.
  std::vector<RouteRecord> segmentTable;
  geodex::FeatureScan scan;
  // The points of the last TgxBinFeaturePoints.
  std::vector<BinPoint> runPoints;

  // Working lists of GeodexerGetData.
  geodex::ExtractionLists extraction;

  Geodexer();
};

namespace geodex {

// Sets the last error and returns it.
inline int32_t fail(Geodexer* handle, int32_t error) {
  handle->lastError = error;
  return error;
}

// Makes the handle's arena from buffer, or adds buffer to it, and takes the
// block buffer from a new arena: 1, or -3.
int32_t giveArenaMemory(Geodexer* handle, void* buffer, uint32_t bytes);
// Takes bytes from the process heap for the arena: 1, or -3.
int32_t giveHeapMemory(Geodexer* handle, int32_t bytes);

void clearRouteAttrInterp(Geodexer* handle);
void setRouteAttrInterp(Geodexer* handle, GeodexFeatAttrFn feature, GeodexSegAttrFn segment, uintptr_t context,
                        int32_t minCost);

}  // namespace geodex
