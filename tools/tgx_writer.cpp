/*
 * Turns a map description into the bytes of a Tgx file. buildTgx settles a key for each record,
 * sorts by key, has layoutPart encode every part and envelope optionally compress it, and then
 * writes header, metadata, index, offset table and records in that order. Sorting must come first,
 * since the index and the offset table both refer to records by their sorted position. Helpers
 * report failure through a false result and a message, which buildTgx passes on unchanged.
 */
#include "tgx_writer.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

#include "quadix.h"

namespace tgxwrite {

namespace {

constexpr size_t kFileHeaderBytes = 126;
constexpr size_t kPartHeaderBytes = 58;
// An entry has 16 bits and its top bit marks a text switch, which leaves 15 bits for a point index
// or a text offset.
constexpr uint32_t kMaxEntryValue = 0x7fff;
constexpr char kClassChars[4] = {'0', '1', '2', 'B'};

// The put functions write little-endian into bytes that must already exist; they never grow the
// buffer.
void put8(std::vector<uint8_t>& b, size_t at, uint32_t v) { b[at] = static_cast<uint8_t>(v); }
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void putRect(std::vector<uint8_t>& b, size_t at, const Rect& r) {
  put32(b, at, static_cast<uint32_t>(r.x0));
  put32(b, at + 4, static_cast<uint32_t>(r.y0));
  put32(b, at + 8, static_cast<uint32_t>(r.x1));
  put32(b, at + 12, static_cast<uint32_t>(r.y1));
}

// Grows a bounding rectangle point by point. The flag keeps "nothing added yet" apart from a real
// point at the origin, so r has meaning only when any is true.
struct Extent {
  bool any = false;
  Rect r;
  void add(const Point& p) {
    if (!any) {
      r = Rect{p.x, p.y, p.x, p.y};
      any = true;
      return;
    }
    r.x0 = std::min(r.x0, p.x);
    r.y0 = std::min(r.y0, p.y);
    r.x1 = std::max(r.x1, p.x);
    r.y1 = std::max(r.y1, p.y);
  }
  // Two opposite corners are enough to cover the whole rectangle.
  void add(const Rect& o) {
    add(Point{o.x0, o.y0});
    add(Point{o.x1, o.y1});
  }
};

// Text switches carry no position. Counting their default point would stretch the extent to the
// origin.
Extent partExtent(const Part& part) {
  Extent e;
  for (const Feature& f : part.features)
    for (const Item& item : f.items)
      if (!item.isText) e.add(item.point);
  return e;
}

Extent recordExtent(const Record& record) {
  Extent e;
  for (const Part& part : record.parts) {
    const Extent pe = partExtent(part);
    // A part without points must not add its zero rectangle to the record's extent.
    if (pe.any) e.add(pe.r);
  }
  return e;
}

// 4-byte points count from the lower-left corner of the record's key cell.
bool keyCellCorner(uint32_t key, Point* out) {
  BinRect cell;
  // Any result but 1 means that the key has no cell, and out is then left as it was.
  if (QuadixF3(key, &cell) != 1) return false;
  *out = Point{cell.x0, cell.y0};
  return true;
}

// Lays out one decoded part (its first u16 is its own length).
bool layoutPart(const MapSpec& mapDesc, bool widePoints, Point base, const Part& part, const Extent& extent, bool more,
                std::vector<uint8_t>* out, std::string* error) {
  // The first pass over the features numbers the points, collects the texts and builds one entry
  // list per feature. Only then are the lists joined, the sections turned into bytes and placed in
  // the wanted order, and the part header filled with their offsets.
  std::vector<Point> points;
  // Points with equal coordinates share one index, in order of first use: (0,0), (5,0), (0,0)
  // stores two points and the entries 0, 1, 0.
  std::map<std::pair<int32_t, int32_t>, uint32_t> pointIndex;
  std::vector<uint8_t> texts;
  std::map<std::tuple<std::string, std::string, std::string>, uint32_t> textIndex;
  // Returns the byte offset of a triple, adding it as three zero-terminated strings when it is
  // new. The triple "1", "a", "" takes 2 + 2 + 1 = 5 bytes, so the next new one starts at 5.
  // Repeated triples get the earlier offset.
  auto textOffset = [&](const Text& t) {
    auto key = std::make_tuple(t.code, t.name, t.value);
    auto it = textIndex.find(key);
    if (it != textIndex.end()) return it->second;
    const uint32_t at = static_cast<uint32_t>(texts.size());
    for (const std::string* s : {&t.code, &t.name, &t.value}) {
      texts.insert(texts.end(), s->begin(), s->end());
      texts.push_back(0);
    }
    textIndex.emplace(key, at);
    return at;
  };
  struct Desc {
    uint32_t bits, text, start, count;
  };
  std::vector<Desc> descs;
  std::vector<std::vector<uint16_t>> lists;
  for (const Feature& f : part.features) {
    // The descriptor's text is stored before those of its items, which fixes the byte order of the
    // text area. The start stays 0 until the lists are placed.
    Desc d{f.bitSet, textOffset(f.text), 0, static_cast<uint32_t>(f.items.size())};
    std::vector<uint16_t> list;
    for (const Item& item : f.items) {
      uint32_t value;
      if (item.isText) {
        value = textOffset(item.text);
        // The limit applies to where a triple starts, not to where it ends.
        if (value > kMaxEntryValue) return *error = "text area beyond 32767 bytes", false;
        // Offset 5 becomes entry 0x8005; a reader masks with 0x7fff to get it back.
        value |= 0x8000;
      } else {
        auto [it, added] =
            pointIndex.emplace(std::make_pair(item.point.x, item.point.y), static_cast<uint32_t>(points.size()));
        if (added) points.push_back(item.point);
        value = it->second;
        if (value > kMaxEntryValue) return *error = "more than 32768 points in a part", false;
      }
      list.push_back(static_cast<uint16_t>(value));
    }
    descs.push_back(d);
    lists.push_back(std::move(list));
  }
  if (descs.size() > 0xffff) return *error = "too many features in a part", false;

  // Entry area: lists one after the other, in feature order or reversed.
  std::vector<uint16_t> entries;
  std::vector<size_t> featureOrder(descs.size());
  // Reversing moves only the lists, while the descriptors keep feature order. Lists of 2, 3 and 1
  // entries then start at 4, 1 and 0.
  for (size_t i = 0; i < descs.size(); ++i) featureOrder[i] = mapDesc.reverseEntryLists ? descs.size() - 1 - i : i;
  for (size_t i : featureOrder) {
    descs[i].start = static_cast<uint32_t>(entries.size());
    entries.insert(entries.end(), lists[i].begin(), lists[i].end());
  }
  if (entries.size() > 0xffff) return *error = "entry area too large", false;

  const Rect rect = extent.any ? extent.r : Rect{};
  const int32_t baseX = base.x, baseY = base.y;
  const size_t pointSize = widePoints ? 8 : 4;
  const size_t descSize = mapDesc.wideDescriptors ? 12 : 10;
  std::vector<uint8_t> pointBytes(points.size() * pointSize);
  for (size_t i = 0; i < points.size(); ++i) {
    if (widePoints) {
      put32(pointBytes, 8 * i, static_cast<uint32_t>(points[i].x));
      put32(pointBytes, 8 * i + 4, static_cast<uint32_t>(points[i].y));
    } else {
      // The difference is taken in 64 bits because two far-apart 32-bit coordinates could
      // overflow. A point 65535 units from the corner still fits; one at 65536, or below or left
      // of the corner, is refused.
      const int64_t dx = int64_t{points[i].x} - baseX, dy = int64_t{points[i].y} - baseY;
      if (dx < 0 || dx > 0xffff || dy < 0 || dy > 0xffff)
        return *error = "a part spans more than 65535 units: use 8-byte points", false;
      put16(pointBytes, 4 * i, static_cast<uint32_t>(dx));
      put16(pointBytes, 4 * i + 2, static_cast<uint32_t>(dy));
    }
  }
  // With 12-byte descriptors the last two bytes of each stay zero.
  std::vector<uint8_t> descBytes(descs.size() * descSize);
  for (size_t i = 0; i < descs.size(); ++i) {
    put32(descBytes, descSize * i, descs[i].bits);
    // A text offset above 65535 cannot slip through cut to 16 bits, as the text area alone would
    // then make the part fail the length check below.
    put16(descBytes, descSize * i + 4, descs[i].text);
    put16(descBytes, descSize * i + 6, descs[i].start);
    put16(descBytes, descSize * i + 8, descs[i].count);
  }
  std::vector<uint8_t> entryBytes(entries.size() * 2);
  for (size_t i = 0; i < entries.size(); ++i) put16(entryBytes, 2 * i, entries[i]);

  std::vector<uint8_t>& b = *out;
  b.assign(kPartHeaderBytes, 0);
  // Indexed by Section value, not by position in the file. The order must name each section once,
  // since one left out is not written and keeps offset 0.
  size_t offsets[4] = {};
  for (Section s : mapDesc.order) {
    const std::vector<uint8_t>* section = s == Section::kPoints        ? &pointBytes
                                          : s == Section::kDescriptors ? &descBytes
                                          : s == Section::kEntries     ? &entryBytes
                                                                       : &texts;
    offsets[static_cast<int>(s)] = b.size();
    b.insert(b.end(), section->begin(), section->end());
  }
  if (b.size() > 0xffff) return *error = "a part is longer than 65535 bytes", false;
  put16(b, 0, static_cast<uint32_t>(b.size()));
  // Bit 0x01 announces 8-byte points, and bit 0x02 says that another part of the same record
  // follows.
  put8(b, 3, (widePoints ? 0x01 : 0) | (more ? 0x02 : 0));
  put32(b, 4, static_cast<uint32_t>(baseX));
  put32(b, 8, static_cast<uint32_t>(baseY));
  putRect(b, 12, rect);
  put16(b, 28, static_cast<uint32_t>(offsets[static_cast<int>(Section::kPoints)]));
  put16(b, 30, static_cast<uint32_t>(points.size()));
  put16(b, 32, static_cast<uint32_t>(offsets[static_cast<int>(Section::kDescriptors)]));
  put16(b, 34, static_cast<uint32_t>(descs.size()));
  put16(b, 36, static_cast<uint32_t>(offsets[static_cast<int>(Section::kTexts)]));
  put16(b, 42, static_cast<uint32_t>(offsets[static_cast<int>(Section::kEntries)]));
  return true;
}

// The on-disk form of a decoded part: as it is, or as u16 S, u16 U and the
// zlib stream of bytes 2..U.
bool envelope(const MapSpec& mapDesc, const std::vector<uint8_t>& decoded, std::vector<uint8_t>* out,
              std::string* error) {
  if (!mapDesc.compressed) {
    *out = decoded;
    return true;
  }
  // The part's two length bytes stay out of the stream because U already carries that number.
  // compress2 then lowers zlen from the upper bound to the real size, so z has unused bytes at its
  // end.
  uLongf zlen = compressBound(decoded.size() - 2);
  std::vector<uint8_t> z(zlen);
  if (compress2(z.data(), &zlen, decoded.data() + 2, decoded.size() - 2, Z_BEST_COMPRESSION) != Z_OK)
    return *error = "zlib failed", false;
  if (zlen + 4 > 0xffff) return *error = "a compressed part is longer than 65535 bytes", false;
  out->assign(4, 0);
  // S counts its own four-byte prefix: a 100-byte stream is stored with S = 104.
  put16(*out, 0, static_cast<uint32_t>(zlen + 4));
  put16(*out, 2, static_cast<uint32_t>(decoded.size()));
  out->insert(out->end(), z.begin(), z.begin() + zlen);
  return true;
}

// Reads a code as priority '1' to '8', subcategory '1' to '7' and class character. "320" sets bit
// 1 << 2 = 0x04 in priorities[1] of class '0'. Shorter codes, digits out of range and classes not
// in the list are passed over without an error.
void addTextClasses(const Text& t, std::vector<ClassEntry>& classes) {
  if (t.code.size() < 3) return;
  const int priority = t.code[0] - '0', sub = t.code[1] - '1';
  if (priority < 1 || priority > 8 || sub < 0 || sub > 6) return;
  for (ClassEntry& c : classes)
    if (c.classChar == t.code[2]) c.priorities[sub] |= static_cast<uint8_t>(1u << (priority - 1));
}

// Gives one entry for each of the four class characters, in fixed order, even where no text uses
// the class. Texts switched to inside a feature count as well as the descriptor's.
std::vector<ClassEntry> defaultClasses(const MapSpec& mapDesc) {
  std::vector<ClassEntry> classes;
  for (char c : kClassChars) classes.push_back(ClassEntry{c, {}});
  for (const Record& r : mapDesc.records)
    for (const Part& p : r.parts)
      for (const Feature& f : p.features) {
        addTextClasses(f.text, classes);
        for (const Item& item : f.items)
          if (item.isText) addTextClasses(item.text, classes);
      }
  return classes;
}

// Points into the caller's records, which have to outlive it; sorting then moves small pairs
// instead of whole records.
struct Placed {
  uint32_t key;
  const Record* record;
};

}  // namespace

// On failure out may be untouched or partly written, so use it only after a true result.
bool buildTgx(const MapSpec& mapDesc, std::vector<uint8_t>* out, std::string* error) {
  std::vector<Placed> placed;
  Extent fileExtent;
  uint32_t usedKeyLevels = 0;
  for (const Record& r : mapDesc.records) {
    const Extent e = recordExtent(r);
    if (e.any) fileExtent.add(e.r);
    uint32_t key;
    if (r.key) {
      key = *r.key;
    } else {
      if (!e.any) return *error = "a record without points needs an explicit key", false;
      const BinRect rect{e.r.x0, e.r.y0, e.r.x1, e.r.y1};
      // The key is computed from the points, so a record without any must bring its own, even when
      // it is flagged empty.
      key = QuadixF16(&rect, r.level);
      if (key == QUADIX_NO_KEY) return *error = "no key holds a record's extent", false;
    }
    if (!r.empty && r.parts.empty()) return *error = "a record needs a part or the empty flag", false;
    const int32_t level = QuadixF1(key);
    // The level becomes a bit of a 16-bit mask, so levels outside 0 to 15 leave no trace there.
    if (level >= 0 && level < 16) usedKeyLevels |= 1u << level;
    placed.push_back(Placed{key, &r});
  }
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.key < b.key; });
  // Sorting has made equal keys neighbours, so comparing each with the one before finds every
  // duplicate.
  for (size_t i = 1; i < placed.size(); ++i)
    if (placed[i].key == placed[i - 1].key) return *error = "two records share a key", false;

  // Record bytes, each part enveloped.
  std::vector<std::vector<uint8_t>> recordBytes;
  for (const Placed& p : placed) {
    std::vector<uint8_t> bytes;
    Point base;
    // Empty records skip the cell lookup because they have no points to place. They add no bytes,
    // which gives them equal start and end offsets.
    if (!p.record->empty && !keyCellCorner(p.key, &base)) return *error = "a record key is not a valid key", false;
    if (!p.record->empty) {
      for (size_t i = 0; i < p.record->parts.size(); ++i) {
        std::vector<uint8_t> decoded, stored;
        const bool more = i + 1 < p.record->parts.size();
        if (!layoutPart(mapDesc, p.record->widePoints.value_or(mapDesc.widePoints), base, p.record->parts[i],
                        partExtent(p.record->parts[i]), more, &decoded, error))
          return false;
        if (!envelope(mapDesc, decoded, &stored, error)) return false;
        // Parts lie back to back without a table. In either stored form a part begins with its own
        // stored length, which leads to the next one.
        bytes.insert(bytes.end(), stored.begin(), stored.end());
      }
    }
    recordBytes.push_back(std::move(bytes));
  }

  // Index runs of consecutive keys.
  struct Run {
    uint32_t first, last, record;
  };
  std::vector<Run> runs;
  for (uint32_t i = 0; i < placed.size(); ++i) {
    // Sorted keys 5, 6, 7, 9 give the runs 5..7 from record 0 and 9..9 from record 3. The
    // UINT32_MAX test keeps last + 1 from wrapping to 0.
    if (!runs.empty() && runs.back().last != UINT32_MAX && placed[i].key == runs.back().last + 1)
      runs.back().last = placed[i].key;
    else
      runs.push_back(Run{placed[i].key, placed[i].key, i});
  }

  std::vector<uint8_t> meta;
  for (const std::string& line : mapDesc.metadata) {
    meta.insert(meta.end(), line.begin(), line.end());
    meta.push_back(0);
  }
  // Counting the header in leaves at most 65535 - 126 = 65409 bytes of metadata.
  if (kFileHeaderBytes + meta.size() > 0xffff) return *error = "metadata block too long", false;

  const size_t metaOffset = kFileHeaderBytes;
  const size_t indexOffset = metaOffset + meta.size();
  const size_t offsetTable = indexOffset + 12 * runs.size();
  // The offset table has one slot more than there are records, so record i always ends where slot
  // i + 1 points. With 20 metadata bytes, one run and two records, the index is at 146, the table
  // at 158 and the records start at 170.
  const size_t recordsStart = offsetTable + 4 * (placed.size() + 1);

  std::vector<uint8_t>& b = *out;
  // Everything before the records is zeroed at once, so the put calls have room and header fields
  // not set below read as 0.
  b.assign(recordsStart, 0);
  put8(b, 0, mapDesc.version0 ? 0x00 : 0x10);
  put8(b, 7, (mapDesc.wideDescriptors ? 0x01 : 0) | (mapDesc.compressed ? 0x04 : 0));
  const Rect rect = mapDesc.rect ? *mapDesc.rect : fileExtent.r;
  putRect(b, 8, rect);
  put16(b, 24, static_cast<uint32_t>(metaOffset));
  put16(b, 26, static_cast<uint32_t>(meta.size()));
  put32(b, 28, static_cast<uint32_t>(indexOffset));
  put32(b, 32, static_cast<uint32_t>(runs.size()));
  put32(b, 36, static_cast<uint32_t>(offsetTable));
  put32(b, 40, static_cast<uint32_t>(placed.size()));
  std::vector<uint16_t> masks(8, 0);
  if (mapDesc.masks) {
    if (mapDesc.masks->size() != 8) return *error = "masks needs eight values", false;
    masks = *mapDesc.masks;
  } else {
    // Level 0 keeps an empty mask.
    for (int level = 1; level < 8; ++level) masks[level] = static_cast<uint16_t>(usedKeyLevels);
  }
  for (int level = 0; level < 8; ++level) put16(b, 46 + 2 * level, masks[level]);
  // For version 0 the second rectangle and the class entries stay zero.
  if (!mapDesc.version0) {
    putRect(b, 62, rect);
    const std::vector<ClassEntry> classes = mapDesc.classes ? *mapDesc.classes : defaultClasses(mapDesc);
    // Four entries of 8 bytes from 94 end exactly at 126; a fifth would run into the metadata.
    if (classes.size() > 4) return *error = "at most four class entries", false;
    for (size_t i = 0; i < classes.size(); ++i) {
      put8(b, 94 + 8 * i, static_cast<uint8_t>(classes[i].classChar));
      for (int s = 0; s < 7; ++s) put8(b, 94 + 8 * i + 1 + s, classes[i].priorities[s]);
    }
  }
  std::copy(meta.begin(), meta.end(), b.begin() + metaOffset);
  for (size_t i = 0; i < runs.size(); ++i) {
    put32(b, indexOffset + 12 * i, runs[i].first);
    put32(b, indexOffset + 12 * i + 4, runs[i].last);
    put32(b, indexOffset + 12 * i + 8, runs[i].record);
  }
  // Each offset is the file size just before its record is appended, so table and data cannot
  // disagree.
  for (size_t i = 0; i < placed.size(); ++i) {
    if (b.size() > UINT32_MAX) return *error = "file larger than 4 GB", false;
    put32(b, offsetTable + 4 * i, static_cast<uint32_t>(b.size()));
    b.insert(b.end(), recordBytes[i].begin(), recordBytes[i].end());
  }
  put32(b, offsetTable + 4 * placed.size(), static_cast<uint32_t>(b.size()));
  return true;
}

// A read that runs over the end is shortened, not refused: 10 bytes asked at offset 95 of 100
// return 5.
int32_t readFromBytes(void* context, uint32_t offset, uint32_t length, void* buffer, uint32_t /*zero*/) {
  const auto* bytes = static_cast<const std::vector<uint8_t>*>(context);
  if (offset >= bytes->size()) return 0;
  const size_t n = std::min<size_t>(length, bytes->size() - offset);
  std::memcpy(buffer, bytes->data() + offset, n);
  return static_cast<int32_t>(n);
}

}  // namespace tgxwrite
