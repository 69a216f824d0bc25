// State of the scan over every feature of the open maps (GeodexerNextID),
// kept in the handle between calls.
#pragma once

#include <cstdint>

#include "geodex.h"

namespace geodex {

enum class ScanState : int32_t { kIdle = 0, kNextSource = 1, kNextRecord = 2, kNextFeature = 3 };

struct FeatureScan {
  ScanState state = ScanState::kIdle;
  int32_t source = -1;
  bool rangeMode = false;
  uint32_t lo = 0;
  uint32_t hi = 0;
  uint32_t next = 0;  // the next key to try in the current source
  RecordRef current{};
  uint16_t feature = 0;
};

}  // namespace geodex
