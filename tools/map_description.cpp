#include "map_description.h"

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

struct PartSize {
  size_t bytes = kPartHeaderBytes;
  size_t text = 0;
  void add(const Feature& f) {
    size_t t = textBytes(f.code + "|" + f.name + "|" + f.value);
    for (const std::string& a : f.attributes) t += textBytes(a);
    text += t;
    bytes += kDescriptorBytes + t + f.points.size() * (kWidePointBytes + kEntryBytes) + f.attributes.size() * kEntryBytes;
  }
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
  for (int level = 1; level < kResolutionLevels; ++level) {
    const uint32_t upper = usedLevels & (~0u << minKeyLevel(level));
    masks[level] = static_cast<uint16_t>(upper ? upper : usedLevels);
  }
  return masks;
}

bool insideRing(double x, double y, const std::vector<BinPoint>& ring) {
  bool inside = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const double xi = ring[i].x, yi = ring[i].y, xj = ring[j].x, yj = ring[j].y;
    if ((yi > y) != (yj > y) && x < xi + (y - yi) * (xj - xi) / (yj - yi)) inside = !inside;
  }
  return inside;
}

// Whether the segment a-b meets the rectangle (parametric clipping).
bool segmentMeetsRect(const BinPoint& a, const BinPoint& b, const BinRect& r) {
  double t0 = 0, t1 = 1;
  const double ax = a.x, ay = a.y, dx = b.x - ax, dy = b.y - ay;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {ax - r.x0, r.x1 - ax, ay - r.y0, r.y1 - ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

bool ringMeetsRect(const std::vector<BinPoint>& ring, const BinRect& r) {
  for (size_t i = 0; i + 1 < ring.size(); ++i)
    if (segmentMeetsRect(ring[i], ring[i + 1], r)) return true;
  return false;
}

bool rectInsideRing(const BinRect& r, const std::vector<BinPoint>& ring) {
  return insideRing(r.x0, r.y0, ring) && insideRing(r.x1, r.y1, ring) && insideRing(r.x0, r.y1, ring) &&
         insideRing(r.x1, r.y0, ring) && !ringMeetsRect(ring, r);
}

bool contains(const BinRect& outer, const BinRect& inner) {
  return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 && outer.y1 >= inner.y1;
}

bool overlaps(const BinRect& a, const BinRect& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// The reader tells a window inside an area from one in open land by the
// area features of the records it reads: a feature whose text is followed
// by the same text lies inside that area. A record whose cell lies wholly
// inside areas (and clear of their holes) therefore gets such a feature
// ahead of the others, with a pair of texts for each area, in every area
// row they belong to and at every priority.
struct AreaRing {
  const Feature* feature;
  BinRect box;
};

std::optional<Feature> insideMarker(const BinRect& cell, const std::vector<AreaRing>& outers,
                                    const std::vector<AreaRing>& holes) {
  std::vector<std::string> texts;
  for (const AreaRing& a : outers) {
    if (!contains(a.box, cell) || !rectInsideRing(cell, a.feature->points)) continue;
    const bool holed = std::any_of(holes.begin(), holes.end(), [&](const AreaRing& h) {
      return h.feature->value == a.feature->value && h.feature->code[1] == a.feature->code[1] && overlaps(h.box, cell) &&
             (ringMeetsRect(h.feature->points, cell) || insideRing(cell.x0, cell.y0, h.feature->points));
    });
    if (holed) continue;
    const std::string triple = a.feature->code + "|" + a.feature->name + "|" + a.feature->value;
    texts.insert(texts.end(), {triple, triple});
  }
  if (texts.empty()) return std::nullopt;
  const size_t bar = texts[0].find('|'), bar2 = texts[0].find('|', bar + 1);
  Feature marker{texts[0].substr(0, bar), texts[0].substr(bar + 1, bar2 - bar - 1), texts[0].substr(bar2 + 1),
                 std::vector<std::string>(texts.begin() + 1, texts.end()),
                 {BinPoint{static_cast<int32_t>((int64_t{cell.x0} + cell.x1) / 2),
                           static_cast<int32_t>((int64_t{cell.y0} + cell.y1) / 2)}}};
  return marker;
}

// Records of their own for the cells that lie inside an area, so that a
// window inside a lake or forest with nothing else around it has a record
// that tells it so: cells of level 1, or of level 0 for an area too small
// to hold one.
constexpr int kInsideCellLevel = 1;
constexpr int32_t kLevelZeroCell = 4096;  // map units

void addInsideCells(const std::vector<AreaRing>& outers, const std::vector<AreaRing>& holes,
                    std::map<uint32_t, std::vector<const Feature*>>* records, uint32_t* usedLevels) {
  for (const AreaRing& a : outers) {
    for (int level = kInsideCellLevel; level >= 0; --level) {
      const int64_t step = int64_t{kLevelZeroCell} << level;
      bool found = false;
      for (int64_t y = a.box.y0; y <= a.box.y1; y += step) {
        for (int64_t x = a.box.x0; x <= a.box.x1; x += step) {
          const BinPoint p{static_cast<int32_t>(x), static_cast<int32_t>(y)};
          const uint32_t key = QuadixF4(&p, level);
          BinRect cell;
          if (key == QUADIX_NO_KEY || QuadixF3(key, &cell) != 1 || !insideMarker(cell, {a}, holes)) continue;
          found = true;
          if (records->count(key)) continue;
          (*records)[key];
          *usedLevels |= 1u << level;
        }
      }
      if (found) break;
    }
  }
}

uint32_t markerBitSet(const Feature& marker) {
  constexpr uint32_t kEveryPriority = 0x1F;
  uint32_t bits = kEveryPriority | bitSetOf(marker.code);
  for (const std::string& t : marker.attributes) bits |= bitSetOf(t);
  return bits;
}

bool writeTriple(std::ostream& out, const char* statement, const std::string& triple, std::string* error) {
  std::string text;
  if (!toCodePage1252(triple, &text)) return *error = "no code page 1252 form for " + triple, false;
  out << statement << text << '\n';
  return true;
}

}  // namespace

int minKeyLevel(int priority) {
  static constexpr int kLevels[] = {0, 0, 0, 1, 2, 3, 3, 3};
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
    const unsigned codePoint = ((c & 0x1Fu) << 6) | (next & 0x3Fu);
    if ((next & 0xC0) != 0x80 || codePoint < 0xA0) return false;
    out->push_back(static_cast<char>(codePoint));
  }
  return true;
}

bool writeDescription(std::ostream& out, const MapInfo& info, const std::vector<Feature>& features,
                      std::string* error) {
  std::map<uint32_t, std::vector<const Feature*>> records;
  std::vector<AreaRing> outers, holes;
  uint32_t usedLevels = 0;
  for (const Feature& f : features) {
    if (isArea(f)) (f.code[3] == '-' ? holes : outers).push_back({&f, extentOf(f)});
    const BinRect r = extentOf(f);
    const int level = std::max(minKeyLevel(priorityOf(f)), isArea(f) ? 1 : 0);
    const uint32_t key = QuadixF16(&r, level);
    if (key == QUADIX_NO_KEY) return *error = "no key holds " + f.value, false;
    usedLevels |= 1u << QuadixF1(key);
    records[key].push_back(&f);
  }
  addInsideCells(outers, holes, &records, &usedLevels);
  out << "# " << info.title << '\n';
  out << "tgx version=1.0 compressed=1 points=8\n";
  out << "meta FILENAME: " << info.fileName << "\nmeta TGX Compile: tgxtown 2\nmeta ENCODING: CP1252\n";
  out << "meta Default Language: FIN\n";
  if (!writeTriple(out, "meta REGION: ", info.region, error)) return false;
  out << "masks";
  for (uint16_t m : levelMasks(usedLevels)) out << ' ' << m;
  out << '\n';
  char line[64];
  for (auto& [key, list] : records) {
    std::snprintf(line, sizeof line, "record key=0x%08x\n", key);
    out << line;
    BinRect cell;
    std::optional<Feature> marker;
    if (QuadixF3(key, &cell) == 1) marker = insideMarker(cell, outers, holes);
    const Feature* markerFeature = marker ? &*marker : nullptr;
    if (markerFeature) list.insert(list.begin(), markerFeature);
    PartSize part;
    for (const Feature* f : list) {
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
      for (const BinPoint& p : f->points) out << ' ' << p.x << ' ' << p.y;
      out << '\n';
    }
  }
  return true;
}

}  // namespace townmap
