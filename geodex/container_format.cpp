/*
 * Decodes the container header and member entries from bytes the caller has already read. Both
 * parsers pull fields through one bounds-checked cursor, so the order of the reads is the layout
 * itself, and moving one shifts every field after it. A field that does not fit stops the parse,
 * leaving the later fields at their cleared defaults.
 */
#include "container_format.h"

#include <algorithm>
#include <cstring>

#include "le_bytes.h"

namespace geodex {

namespace {

// Field widths of a member entry; each text field keeps one byte for its NUL.
constexpr size_t kPathWidth = 256;
constexpr size_t kCompileWidth = 101;
constexpr size_t kFileNameWidth = 256;
constexpr size_t kEncodingWidth = 21;

// A cursor that reads fields only while the bytes reach them.
class FieldReader {
 public:
  FieldReader(const uint8_t* bytes, size_t count) : bytes_(bytes), count_(count) {}
  bool has(size_t n) const { return ok_ && pos_ + n <= count_; }
  // take has already moved pos_ past the field, hence the step back; the comma expression yields
  // true even when the value read is 0.
  bool u8(uint8_t* v) { return take(1) && (*v = bytes_[pos_ - 1], true); }
  bool u16(uint16_t* v) { return take(2) && (*v = readU16(bytes_ + pos_ - 2), true); }
  bool u32(uint32_t* v) { return take(4) && (*v = readU32(bytes_ + pos_ - 4), true); }
  bool i32(int32_t* v) { return take(4) && (*v = readI32(bytes_ + pos_ - 4), true); }
  bool raw(uint8_t* out, size_t n) { return take(n) && (std::memcpy(out, bytes_ + pos_ - n, n), true); }
  bool text(std::string* out, size_t width) {
    if (!take(width)) return false;
    const char* start = reinterpret_cast<const char*>(bytes_ + pos_ - width);
    // Takes the full width but looks for the NUL in width - 1 bytes, so a 21-byte field without
    // one gives 20 characters.
    out->assign(start, strnlen(start, width - 1));
    return true;
  }
  size_t position() const { return pos_; }

 private:
  bool take(size_t n) {
    if (!has(n)) {
      // Failure is sticky: after one field misses, a shorter one cannot succeed at the wrong
      // position.
      ok_ = false;
      return false;
    }
    pos_ += n;
    return true;
  }
  const uint8_t* bytes_;
  size_t count_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

int32_t parseContainerHeader(const uint8_t* bytes, size_t count, ContainerHeader* out) {
  *out = ContainerHeader{};
  FieldReader r(bytes, count);
  // With 60 bytes, parsing stops at firstMemberOffset, which spans 57 to 60, so both counts stay 0
  // and no entries are walked.
  bool ok = r.raw(out->bytes0to4, 5);
  for (uint32_t& w : out->words5) ok = ok && r.u32(&w);
  ok = ok && r.i32(&out->rect.x0) && r.i32(&out->rect.y0) && r.i32(&out->rect.x1) && r.i32(&out->rect.y1);
  ok = ok && r.u32(&out->words37[0]) && r.u32(&out->words37[1]) && r.u16(&out->word45);
  ok = ok && r.u32(&out->words47[0]) && r.u32(&out->words47[1]) && r.u16(&out->word55);
  ok = ok && r.u32(&out->firstMemberOffset) && r.u32(&out->word61) && r.u16(&out->memberCount);
  ok = ok && r.u32(&out->firstLayerOffset) && r.u32(&out->word71) && r.u16(&out->layerCount);
  ok = ok && r.u8(&out->mapLayers) && r.u32(&out->words78[0]) && r.u32(&out->words78[1]) && r.u16(&out->word86);
  ok = ok && r.u32(&out->words88[0]) && r.u32(&out->words88[1]);
  return ok ? 1 : -1;
}

MemberDescriptor parseMemberEntry(const uint8_t* bytes, size_t count) {
  MemberDescriptor m;
  FieldReader r(bytes, count);
  // The widths add up to kMemberEntryFixedBytes: 1 + 4 + 256 + 101 + 256 + 21 + 4 + 2 + 2 = 647.
  const bool complete = r.u8(&m.kind) && r.u32(&m.layerValue) && r.text(&m.path, kPathWidth) &&
                        r.text(&m.compile, kCompileWidth) && r.text(&m.fileName, kFileNameWidth) &&
                        r.text(&m.encoding, kEncodingWidth) && r.raw(m.language, 4) && r.u16(&m.permanentId) &&
                        r.u16(&m.headerLength);
  if (complete) {
    // Cannot wrap, since complete means position() is within count. If 126 bytes remain and
    // headerLength is 200, 126 are copied; headerLength stays 200 because walkEntries steps by it.
    const size_t available = count - r.position();
    const size_t copied = std::min<size_t>(m.headerLength, available);
    m.header.assign(bytes + r.position(), bytes + r.position() + copied);
  }
  return m;
}

}  // namespace geodex
