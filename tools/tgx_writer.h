// Writer of Tgx map files and Tgm containers, for tests, the sample map and
// developers. It works from the file format as documented in
// docs/tgx-format.md and shares no code with the reader, so that each checks
// the other.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace tgxwrite {

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Text {
  std::string code, name, value;
  bool operator==(const Text&) const = default;
};

// One entry of a feature's list: a point, or a text switch that gives the
// triple holding from there on.
struct Item {
  bool isText = false;
  Point point;
  Text text;
};

struct Feature {
  uint32_t bitSet = 0;
  Text text;  // the descriptor's triple
  std::vector<Item> items;
};

struct Part {
  std::vector<Feature> features;
};

struct Record {
  // The key, or the level from which the key is computed from the record's
  // extent (the smallest key of at least that level that holds it).
  std::optional<uint32_t> key;
  int32_t level = 0;
  bool empty = false;              // an index slot with a zero-length span
  std::optional<bool> widePoints;  // overrides the map's point form
  std::vector<Part> parts;
};

// Order of the sections inside a part.
enum class Section { kPoints, kDescriptors, kEntries, kTexts };

struct ClassEntry {
  char classChar = '0';
  uint8_t priorities[7] = {};
};

struct MapSpec {
  bool version0 = false;  // version byte 0x00 (else 0x10)
  bool compressed = false;
  bool wideDescriptors = false;  // 12-byte descriptors
  bool widePoints = false;       // 8-byte absolute points
  bool reverseEntryLists = false;
  std::vector<Section> order{Section::kPoints, Section::kDescriptors, Section::kEntries, Section::kTexts};
  std::optional<Rect> rect;                        // default: union of the records' extents
  std::optional<std::vector<uint16_t>> masks;      // 8 key-level masks; default below
  std::optional<std::vector<ClassEntry>> classes;  // default: from the feature codes
  std::vector<std::string> metadata;               // "KEY: value" lines
  std::vector<Record> records;
};

// Writes a Tgx file into out: true, or false with a message. Default masks:
// every resolution level 1..7 uses every key level that a record has.
bool buildTgx(const MapSpec& mapDesc, std::vector<uint8_t>* out, std::string* error);

// A reader callback (the shape of GeodexReadFn) that serves a built map from
// memory: context is the std::vector<uint8_t> that buildTgx filled. Returns
// the bytes copied, 0 at or past the end.
int32_t readFromBytes(void* context, uint32_t offset, uint32_t length, void* buffer, uint32_t zero);

struct MemberSpec {
  std::string path;  // relative to the container's folder
  uint16_t permanentId = 0;
  uint8_t kind = 0;
  uint32_t layerValue = 0;
  bool isLayer = false;  // a layer entry (4 header bytes) instead of a member
};

struct ContainerSpec {
  std::optional<Rect> rect;  // default: union of the member headers' rectangles
  uint8_t mapLayers = 0;
  std::vector<MemberSpec> members;
};

// Reads a member file by its path into bytes; false when it cannot.
using FileLoader = std::function<bool(const std::string& path, std::vector<uint8_t>* bytes)>;

// Writes a Tgm container; each member's header copy and texts come from its
// file, which load reads.
bool buildTgm(const ContainerSpec& mapDesc, const FileLoader& load, std::vector<uint8_t>* out, std::string* error);

// The plain-text description (docs/tgx-tools.md): a "tgx" or "tgm" first
// line, then one statement per line.
struct Description {
  bool isContainer = false;
  MapSpec map;
  ContainerSpec container;
};
bool parseDescription(std::istream& in, Description* out, std::string* error);
// The Tgx file a "tgx" description reads into; false with the reason otherwise.
bool buildTgxFromDescription(std::istream& in, std::vector<uint8_t>* out, std::string* error);

}  // namespace tgxwrite
