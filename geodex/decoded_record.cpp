/*
 * Reads the fields of a record part straight from its bytes at fixed header offsets, so nothing is
 * unpacked ahead of use. checkPart builds a DecodedPart over the bytes it is still testing and
 * therefore works in order: header size first, then tables, then each feature's entries and texts,
 * using an accessor once the bytes that it reads are covered. After that, points, descriptors,
 * entries and texts are found by plain offset arithmetic. The pointers handed out lead into the
 * body and live no longer than it does.
 */
#include "decoded_record.h"

#include <cstring>

#include "le_bytes.h"

namespace geodex {

namespace {

constexpr uint32_t kBaseXAt = 4;
constexpr uint32_t kBaseYAt = 8;
constexpr uint32_t kPointsAt = 28;
constexpr uint32_t kPointCountAt = 30;
constexpr uint32_t kDescriptorsAt = 32;
constexpr uint32_t kFeatureCountAt = 34;
constexpr uint32_t kTextAreaAt = 36;
constexpr uint32_t kEntryAreaAt = 42;

// True when three NUL-terminated strings start at offset and end inside
// length bytes.
bool tripleInside(const uint8_t* body, uint32_t length, uint64_t offset) {
  // The offset may end up equal to length, because no string is read after the third. With length
  // 10 and one-letter strings from offset 4, it moves to 6, 8 and 10 and the triple is accepted.
  for (int field = 0; field < 3; ++field) {
    if (offset >= length) return false;
    const void* nul = std::memchr(body + offset, 0, length - offset);
    if (!nul) return false;
    offset = static_cast<uint64_t>(static_cast<const uint8_t*>(nul) - body) + 1;
  }
  return true;
}

}  // namespace

DecodedPart::DecodedPart(const uint8_t* body, uint32_t descriptorSize) : body_(body), descriptorSize_(descriptorSize) {}

uint16_t DecodedPart::length() const { return readU16(body_); }
int32_t DecodedPart::baseX() const { return readI32(body_ + kBaseXAt); }
int32_t DecodedPart::baseY() const { return readI32(body_ + kBaseYAt); }
uint16_t DecodedPart::pointCount() const { return readU16(body_ + kPointCountAt); }
uint16_t DecodedPart::featureCount() const { return readU16(body_ + kFeatureCountAt); }
uint16_t DecodedPart::textAreaOffset() const { return readU16(body_ + kTextAreaAt); }
uint16_t DecodedPart::entryAreaOffset() const { return readU16(body_ + kEntryAreaAt); }
const uint8_t* DecodedPart::pointArray() const { return body_ + readU16(body_ + kPointsAt); }
const uint8_t* DecodedPart::descriptorTable() const { return body_ + readU16(body_ + kDescriptorsAt); }

BinPoint DecodedPart::point(uint32_t index) const {
  // Wide points hold absolute signed coordinates and ignore the base; narrow ones hold unsigned
  // 16-bit offsets added to it.
  if (pointSize() == 8) {
    const uint8_t* p = pointArray() + 8 * index;
    return BinPoint{readI32(p), readI32(p + 4)};
  }
  const uint8_t* p = pointArray() + 4 * index;
  // Unsigned sums: a base near the top of the range wraps as the format's
  // 32-bit arithmetic does instead of overflowing.
  return BinPoint{static_cast<int32_t>(readU32(body_ + kBaseXAt) + readU16(p)),
                  static_cast<int32_t>(readU32(body_ + kBaseYAt) + readU16(p + 2))};
}

FeatureDescriptor DecodedPart::descriptor(uint32_t feature) const {
  const uint8_t* d = descriptorTable() + descriptorSize_ * feature;
  return FeatureDescriptor{readU32(d), readU16(d + 4), readU16(d + 6), readU16(d + 8)};
}

const uint8_t* DecodedPart::entryList(const FeatureDescriptor& d) const {
  return body_ + entryAreaOffset() + 2u * d.entryStart;
}

uint16_t DecodedPart::entry(const FeatureDescriptor& d, uint32_t position) const {
  return readU16(entryList(d) + 2 * position);
}

size_t copyCut(char* out, const char* s, size_t maxChars) {
  // The count leaves out the closing NUL, so a caller that packs strings in a row must step on by
  // one more.
  const size_t n = strnlen(s, maxChars);
  std::memcpy(out, s, n);
  out[n] = 0;
  return n;
}

TextTriple tripleAt(const uint8_t* code) {
  const char* c = reinterpret_cast<const char*>(code);
  const char* name = c + std::strlen(c) + 1;
  const char* value = name + std::strlen(name) + 1;
  return TextTriple{c, name, value};
}

TextTriple DecodedPart::text(uint32_t textOffset) const { return tripleAt(body_ + textAreaOffset() + textOffset); }

bool checkPart(const uint8_t* body, uint32_t length, uint32_t descriptorSize) {
  if (length < kPartHeaderBytes) return false;
  const DecodedPart part(body, descriptorSize);
  const uint64_t pointsEnd = uint64_t{readU16(body + kPointsAt)} + uint64_t{part.pointCount()} * part.pointSize();
  const uint64_t descriptorsEnd =
      uint64_t{readU16(body + kDescriptorsAt)} + uint64_t{part.featureCount()} * descriptorSize;
  // An end equal to length is accepted, as it lies one past the last byte used. This test must
  // precede the loop, which reads the descriptors.
  if (pointsEnd > length || descriptorsEnd > length) return false;
  if (part.textAreaOffset() > length || part.entryAreaOffset() > length) return false;
  for (uint32_t f = 0; f < part.featureCount(); ++f) {
    const FeatureDescriptor d = part.descriptor(f);
    // The list's end is tested before entry() reads from it. An entry area at 100 with start 3 and
    // count 4 ends at 100 + 2 * 7 = 114.
    const uint64_t entriesEnd = uint64_t{part.entryAreaOffset()} + 2 * (uint64_t{d.entryStart} + d.entryCount);
    if (entriesEnd > length) return false;
    if (!tripleInside(body, length, uint64_t{part.textAreaOffset()} + d.textOffset)) return false;
    for (uint32_t pos = 0; pos < d.entryCount; ++pos) {
      const uint16_t e = part.entry(d, pos);
      // The top bit tells the two kinds of entry apart: 0x8005 is a text switch to the triple at
      // text offset 5, while 0x0005 is point index 5 and needs at least six points.
      if (e & kTextSwitchBit) {
        if (!tripleInside(body, length, uint64_t{part.textAreaOffset()} + (e & kEntryValueMask))) return false;
      } else if (e >= part.pointCount()) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace geodex
