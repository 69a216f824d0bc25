// The layout of a decoded record part: a 58-byte header, the point array,
// the feature descriptors, the entry lists and the text area. A part is
// checked once, when it is read, so that every accessor afterwards can index
// it without further bounds checks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fixcalc.h"
#include "geodex.h"

namespace geodex {

inline constexpr uint32_t kPartHeaderBytes = 58;
inline constexpr uint8_t kPartWidePoints = 0x01;   // byte 3: 8-byte absolute points
inline constexpr uint8_t kPartMoreFollows = 0x02;  // byte 3: another part follows
inline constexpr uint16_t kTextSwitchBit = 0x8000;
inline constexpr uint16_t kEntryValueMask = 0x7fff;

struct FeatureDescriptor {
  uint32_t bitSet;
  uint16_t textOffset;  // first text triple, within the text area
  uint16_t entryStart;  // in 2-byte units within the entry area
  uint16_t entryCount;
};

struct TextTriple {
  const char* code;
  const char* name;
  const char* value;
};

// The longest code, name and value that the reader hands out; longer texts
// are cut.
inline constexpr size_t kCodeChars = GEODEX_CODE_SIZE - 1, kNameChars = GEODEX_NAME_SIZE - 1,
                        kValueChars = GEODEX_VALUE_SIZE - 1;

// Copies s into out cut at maxChars characters (out holds maxChars + 1
// bytes): the number of characters copied.
size_t copyCut(char* out, const char* s, size_t maxChars);

// The triple whose code starts at code (three NUL-terminated strings in a
// row, checked by checkPart).
TextTriple tripleAt(const uint8_t* code);

class DecodedPart {
 public:
  // A view over a part that checkPart accepted.
  DecodedPart(const uint8_t* body, uint32_t descriptorSize);

  const uint8_t* body() const { return body_; }
  uint16_t length() const;
  uint8_t flags() const { return body_[3]; }
  bool moreFollows() const { return (flags() & kPartMoreFollows) != 0; }
  uint32_t pointSize() const { return (flags() & kPartWidePoints) ? 8u : 4u; }
  int32_t baseX() const;
  int32_t baseY() const;
  uint16_t pointCount() const;
  uint16_t featureCount() const;
  uint16_t textAreaOffset() const;
  uint16_t entryAreaOffset() const;
  const uint8_t* pointArray() const;
  const uint8_t* descriptorTable() const;

  BinPoint point(uint32_t index) const;
  FeatureDescriptor descriptor(uint32_t feature) const;
  const uint8_t* entryList(const FeatureDescriptor& d) const;
  uint16_t entry(const FeatureDescriptor& d, uint32_t position) const;
  // The triple at an offset within the text area.
  TextTriple text(uint32_t textOffset) const;

 private:
  const uint8_t* body_;
  uint32_t descriptorSize_;
};

// True when every offset, count and text of the part lies inside its length
// bytes: the header, the point array, the descriptors, each feature's entry
// list, each entry's point index or text triple, and each feature's first
// triple.
bool checkPart(const uint8_t* body, uint32_t length, uint32_t descriptorSize);

}  // namespace geodex
