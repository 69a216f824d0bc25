/*
 * Groups features into records by spatial key, then prints them as text statements. groupRecords
 * runs before anything is printed, since the masks line near the top needs the key levels of the
 * whole map. The records then follow in ascending key order, each cut into parts by a running size
 * estimate. Failures return false with a message, and one met while printing leaves the output
 * incomplete.
 */
#include "map_description.h"

#include "area_inside.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

namespace townmap {

namespace {

constexpr int kResolutionLevels = 8;
// Estimates of a part's decoded bytes and text area, kept below the 16-bit
// lengths and the 15-bit text switch offsets with room to spare.
constexpr size_t kPartBytesLimit = 48000;
constexpr size_t kPartTextLimit = 28000;
constexpr size_t kPartHeaderBytes = 58;
constexpr size_t kDescriptorBytes = 10;
constexpr size_t kWidePointBytes = 8;
constexpr size_t kEntryBytes = 2;

// Needs at least one point, because the first one seeds the rectangle.
BinRect extentOf(const Feature& f) {
  BinRect r{f.points[0].x, f.points[0].y, f.points[0].x, f.points[0].y};
  for (const BinPoint& p : f.points) {
    r.x0 = std::min(r.x0, p.x);
    r.y0 = std::min(r.y0, p.y);
    r.x1 = std::max(r.x1, p.x);
    r.y1 = std::max(r.y1, p.y);
  }
  return r;
}

size_t textBytes(const std::string& triple) { return triple.size() + 1; }  // '|' -> NUL, plus the last NUL

// Running estimate for the part being written. A feature with 20 text bytes, 3 points and no
// attributes or switches adds 10 + 20 + 3 * (8 + 2) = 60 bytes.
struct PartSize {
  size_t bytes = kPartHeaderBytes;
  size_t text = 0;
  void add(const Feature& f) {
    size_t t = textBytes(f.code + "|" + f.name + "|" + f.value);
    for (const std::string& a : f.attributes) t += textBytes(a);
    for (const Feature::Switch& w : f.switches) t += textBytes(w.triple);
    text += t;
    bytes += kDescriptorBytes + t + f.points.size() * (kWidePointBytes + kEntryBytes) +
             (f.attributes.size() + f.switches.size()) * kEntryBytes;
  }
  // Tries the feature on a copy, so a refusal leaves the running totals unchanged.
  bool fits(const Feature& f) const {
    PartSize next = *this;
    next.add(f);
    return next.bytes <= kPartBytesLimit && next.text <= kPartTextLimit;
  }
};

// Masks of key levels per resolution level: level p takes the used key
// levels from minKeyLevel(p) up (all used levels when none is that high).
std::vector<uint16_t> levelMasks(uint32_t usedLevels) {
  std::vector<uint16_t> masks(kResolutionLevels, 0);
  // Starts at 1, so the mask of level 0 stays 0. With key levels 0, 1 and 3 in use (binary 1011),
  // level 4 has minKeyLevel 2 and gets 1000; with only 0 and 1 in use nothing is left above, and
  // it falls back to 0011.
  for (int level = 1; level < kResolutionLevels; ++level) {
    const uint32_t upper = usedLevels & (~0u << minKeyLevel(level));
    masks[level] = static_cast<uint16_t>(upper ? upper : usedLevels);
  }
  return masks;
}

bool writeTriple(std::ostream& out, const char* statement, const std::string& triple, std::string* error) {
  std::string text;
  // Converts before printing, so a text that fails leaves no half-written statement. The comma
  // expression stores the message and then yields false.
  if (!toCodePage1252(triple, &text)) return *error = "no code page 1252 form for " + triple, false;
  out << statement << text << '\n';
  return true;
}

// The features by the key of their record, and the areas for the
// inside-area features.
struct Records {
  // groupRecords stores pointers into the caller's feature vector, which must stay alive and
  // unresized until the records are written.
  std::map<uint32_t, std::vector<const Feature*>> byKey;
  std::vector<AreaRing> outers, holes;
  uint32_t usedLevels = 0;
};

bool groupRecords(const std::vector<Feature>& features, Records* out, std::string* error) {
  for (const Feature& f : features) {
    const BinRect r = extentOf(f);
    if (isArea(f)) (f.code[3] == '-' ? out->holes : out->outers).push_back({&f, r});
    // Areas ask for level 1 at least: priority 2 alone would allow level 0, but an area of that
    // priority uses 1, while one of priority 5 uses 3.
    const int level = std::max(minKeyLevel(priorityOf(f)), isArea(f) ? 1 : 0);
    const uint32_t key = QuadixF16(&r, level);
    if (key == QUADIX_NO_KEY) return *error = "no key holds " + f.value, false;
    out->usedLevels |= 1u << QuadixF1(key);
    out->byKey[key].push_back(&f);
  }
  // Has to follow the loop, because it works from the complete lists of outer rings and holes.
  addInsideCells(out->outers, out->holes, &out->byKey, &out->usedLevels);
  return true;
}

// One record, its inside-area feature first, cut into parts where needed.
bool writeRecord(std::ostream& out, uint32_t key, std::vector<const Feature*> list, const Records& records,
                 std::string* error) {
  char line[64];
  std::snprintf(line, sizeof line, "record key=0x%08x\n", key);
  out << line;
  BinRect cell;
  std::optional<Feature> marker;
  if (QuadixF3(key, &cell) == 1) marker = insideMarker(cell, records.outers, records.holes);
  const Feature* markerFeature = marker ? &*marker : nullptr;
  // The list is a by-value copy, so the grouped records don't change, and the pointer stays good
  // because the marker lives until this function returns.
  if (markerFeature) list.insert(list.begin(), markerFeature);
  PartSize part;
  for (const Feature* f : list) {
    // The second test is true only once the part holds a feature. Without it, a feature too large
    // for a fresh part would leave an empty part ahead of it.
    if (!part.fits(*f) && part.bytes > kPartHeaderBytes) {
      out << "part\n";
      part = PartSize{};
    }
    part.add(*f);
    std::snprintf(line, sizeof line, "feature 0x%x ", f == markerFeature ? markerBitSet(*f) : bitSetOf(f->code));
    if (!writeTriple(out, line, f->code + "|" + f->name + "|" + f->value, error)) return false;
    for (const std::string& a : f->attributes)
      if (!writeTriple(out, "sw ", a, error)) return false;
    out << "pt";
    for (size_t i = 0; i < f->points.size(); ++i) {
      for (const Feature::Switch& w : f->switches) {
        // A switch interrupts the run of points: with `before` 1 and two points, the output is a
        // pt line, the sw line and a second pt line. A switch whose `before` is not below the
        // point count is never printed.
        if (w.before != i) continue;
        out << "\n";
        if (!writeTriple(out, "sw ", w.triple, error)) return false;
        out << "pt";
      }
      out << ' ' << f->points[i].x << ' ' << f->points[i].y;
    }
    out << '\n';
  }
  return true;
}

}  // namespace

int minKeyLevel(int priority) {
  static constexpr int kLevels[] = {0, 0, 0, 1, 2, 3, 3, 3};
  // Priorities outside 0 to 7 take the nearest end of the table.
  return kLevels[std::clamp(priority, 0, 7)];
}

bool toCodePage1252(const std::string& utf8, std::string* out) {
  out->clear();
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
      continue;
    }
    // Only the Latin-1 letters (U+00A0..U+00FF, two-byte forms) are used;
    // code page 1252 holds them at the same numbers.
    if ((c != 0xC2 && c != 0xC3) || i + 1 >= utf8.size()) return false;
    const auto next = static_cast<unsigned char>(utf8[++i]);
    // For 'ä', bytes C3 A4, this gives (3 << 6) | 0x24 = 0xE4.
    const unsigned codePoint = ((c & 0x1Fu) << 6) | (next & 0x3Fu);
    // U+0080 to U+009F are refused because code page 1252 does not keep those control codes at the
    // same numbers; its byte 0x80, for one, is the euro sign.
    if ((next & 0xC0) != 0x80 || codePoint < 0xA0) return false;
    out->push_back(static_cast<char>(codePoint));
  }
  return true;
}

bool writeDescription(std::ostream& out, const MapInfo& info, const std::vector<Feature>& features,
                      std::string* error) {
  Records records;
  if (!groupRecords(features, &records, error)) return false;
  out << "# " << info.title << '\n';
  out << "tgx version=1.0 compressed=1 points=8\n";
  out << "meta FILENAME: " << info.fileName << "\nmeta TGX Compile: tgxtown 2\nmeta ENCODING: CP1252\n";
  out << "meta Default Language: FIN\n";
  if (!writeTriple(out, "meta REGION: ", info.region, error)) return false;
  out << "masks";
  for (uint16_t m : levelMasks(records.usedLevels)) out << ' ' << m;
  out << '\n';
  for (auto& [key, list] : records.byKey)
    if (!writeRecord(out, key, list, records, error)) return false;
  return true;
}

}  // namespace townmap
