/*
 * Builds service replies as byte strings, with no state kept between calls. List, login, update
 * and POI replies open with the marker line and continue as separated text, while a traffic reply
 * is a run of binary records, an end record and then text lines. StoredText takes a finished text
 * reply and gives the bytes that storing it would leave.
 */
#include "online_replies.h"

#include <array>
#include <charconv>
#include <system_error>
#include <type_traits>

namespace replies {

namespace {

constexpr char kMarker[] = "$BRISEL\r\n";
constexpr char kLineEnd[] = "\r\n";
constexpr char kRecordEnd = '*';  // what a stored line ends with, scrambled with it
constexpr size_t kEndRecordTagOffset = 8;

template <typename Int>
void AppendLittleEndian(std::string& out, Int value) {
  // Going through the unsigned type keeps the shifts free of sign extension: an int16_t of -2
  // becomes the bytes FE FF.
  auto bits = static_cast<std::make_unsigned_t<Int>>(value);
  for (size_t i = 0; i < sizeof(Int); ++i) {
    out += static_cast<char>(bits & 0xFF);
    bits = static_cast<decltype(bits)>(bits >> 8);
  }
}

// Separators stand only between fields. Empty fields are kept, so later ones don't change
// position.
std::string Join(const std::vector<std::string>& fields, char separator) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += separator;
    out += fields[i];
  }
  return out;
}

}  // namespace

std::string Degrees(double value) {
  // The same text under every locale: a comma-decimal locale must not change a reply.
  std::array<char, 64> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 6);
  // A value whose text doesn't fit in the 64 characters, such as 1e300, comes out as zero instead
  // of being cut short.
  return error == std::errc{} ? std::string(text.data(), end) : std::string("0.000000");
}

std::string Marker() { return kMarker; }

// Carries no marker, so StoredText returns an empty string for it unless the message itself
// contains one.
std::string ErrorReply(const std::string& message) { return "$ERROR|" + message; }

std::string ListReply(const std::vector<ListRow>& rows, char separator) {
  std::string out = kMarker;
  for (const ListRow& row : rows) out += row.code + separator + row.name + kLineEnd;
  return out;
}

std::string CategoryListReply(const std::vector<ListRow>& rows) { return ListReply(rows, '|'); }

// Written field by field so that no struct padding gets in: 4 + 4 + 2 + 1 = 11 bytes, the same
// length as the end record.
std::string SegmentRecord(const Segment& segment) {
  std::string out;
  AppendLittleEndian(out, segment.lat);
  AppendLittleEndian(out, segment.lon);
  AppendLittleEndian(out, segment.speed);
  out += static_cast<char>(segment.direction);
  return out;
}

std::string EndRecord() {
  // The zero bytes fill the place of latitude and longitude, so the tag starts where a segment has
  // its speed.
  std::string out(kEndRecordTagOffset, '\0');
  out += "Dat";
  return out;
}

std::string IncidentText(const std::vector<Incident>& incidents, const std::vector<MarkedPoint>& marks) {
  std::string out;
  for (const Incident& i : incidents) {
    // Makes eight fields, since `f` and `g` share one with a comma between them. Marked points
    // come after all incidents and use '!' instead of '|'.
    out += Join({i.a, i.b, i.c, i.d, i.e, i.f + "," + i.g, Degrees(i.lat), Degrees(i.lon)}, '|') + kLineEnd;
  }
  for (const MarkedPoint& m : marks) out += Join({m.name, m.link, Degrees(m.lat), Degrees(m.lon)}, '!') + kLineEnd;
  return out;
}

std::string TrafficReply(const std::vector<Segment>& segments, const std::vector<Incident>& incidents,
                         const std::vector<MarkedPoint>& marks) {
  std::string out;
  for (const Segment& s : segments) out += SegmentRecord(s);
  // The end record is written even without segments, so the text starts at byte 11 * (segments +
  // 1), which is 33 for two segments.
  return out + EndRecord() + IncidentText(incidents, marks);
}

std::string LoginReply(const std::string& token, const std::vector<Friend>& friends) {
  std::string out = kMarker + token + "|";
  // The bar closes each friend rather than separating them, so the reply ends in '|' even when the
  // list is empty.
  for (const Friend& f : friends) out += f.id + "!" + f.name + "|";
  return out;
}

std::string UpdateReply(const std::vector<Friend>& friends) {
  std::string out = kMarker;
  for (const Friend& f : friends) out += f.id + "!" + Degrees(f.lat) + "!" + Degrees(f.lon) + "|";
  return out;
}

std::string AreaReply(const std::string& mapName, const std::string& size, const std::string& lat,
                      const std::string& lon) {
  return Join({mapName, size, lat, lon}, '|') + kLineEnd;
}

std::string PoiReply(const std::vector<poiwrite::PoiRecord>& records) {
  std::vector<std::string> lines;
  lines.reserve(records.size());
  for (const poiwrite::PoiRecord& r : records) lines.push_back(poiwrite::PoiRecordText(r));
  return PoiReplyLines(lines);
}

std::string PoiReplyLines(const std::vector<std::string>& lines) {
  std::string out = kMarker;
  for (const std::string& line : lines) out += line + kLineEnd;
  return out;
}

std::string StoredText(const std::string& reply) {
  const size_t marker = reply.find(kMarker);
  if (marker == std::string::npos) return {};
  std::string out;
  // sizeof counts the terminating NUL, hence the less one; data begins 9 characters after the
  // marker's start.
  size_t start = marker + sizeof(kMarker) - 1;
  for (size_t end; (end = reply.find(kLineEnd, start)) != std::string::npos; start = end + 2) {
    // The record end is added before scrambling, so it is changed along with the line. Data
    // "AB\r\nC" is stored as the scrambled "AB*" followed by the scrambled "C".
    out += Scrambled(reply.substr(start, end - start) + kRecordEnd);
  }
  // What follows the last CR LF gets no record end; it is empty when the reply ends with a
  // complete line.
  return out + Scrambled(reply.substr(start));
}

}  // namespace replies
