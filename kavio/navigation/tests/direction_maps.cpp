/*
 * Sets up a road map for tests, either written into memory from a list of roads or opened from a
 * file, and asks the route engine for routes on it. Both constructors create the reader and then
 * call Open, which installs the attribute callbacks and creates the route handle. Find and
 * FindInTown run the engine on that shared handle and return copies of its records, and Interpret
 * swaps the callbacks for later searches.
 */
#include "direction_maps.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <tuple>

#include "quadix.h"
#include "town_layout.h"

namespace directions_test {

namespace {

constexpr int32_t kMinCost = 1024;
constexpr int32_t kArenaBytes = 4 << 20;
constexpr size_t kFeaturesPerPart = 500;
constexpr uint32_t kRoadBits = 0x02 | (0x100u << 6);  // priority 2, subcategory 7
constexpr int32_t kAttachRadius = 400;                // about 60 m
constexpr int kAttachRoom = 8;

// Accepts any first character followed by 71 and takes the first such attribute. The length test
// also lets FeatureInterpretation read code[3], which is at worst the terminating zero.
const AttributeItem* NameAttribute(const AttributeList* in) {
  for (int32_t i = 0; i < in->count; ++i)
    if (std::strlen(in->items[i].code) >= 3 && in->items[i].code[1] == '7' && in->items[i].code[2] == '1')
      return &in->items[i];
  return nullptr;
}

// Level 1 opens a direction and -1 closes it. Code 271 opens both, 271+ only the one along the
// points and 271- only the other; a feature without the name attribute is closed both ways.
void FeatureInterpretation(const AttributeList* in, uintptr_t, void* out, uintptr_t) {
  auto* info = static_cast<FeatureTravelInfo*>(out);
  const AttributeItem* road = NameAttribute(in);
  const char oneWay = road && road->code[3] ? road->code[3] : 0;
  auto fill = [](TravelHalf& half, bool open) {
    half.level = static_cast<int8_t>(open ? 1 : -1);
    half.costA = half.costB = kMinCost;
  };
  fill(info->along, road && oneWay != '-');
  fill(info->against, road && oneWay != '+');
}

void SegmentInterpretation(const AttributeList*, uintptr_t, void*, uintptr_t) {}

}  // namespace

TestMap::TestMap(const std::vector<Road>& roads) {
  // Each road goes into the record of the smallest key holding it, as in the program's
  // maps, so that a long route reads many small records.
  std::map<uint32_t, tgxwrite::Record> records;
  for (const Road& road : roads) {
    // Starts inside out, so that the first point sets all four sides.
    BinRect extent{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const tgxwrite::Point& p : road.points)
      extent = {std::min(extent.x0, p.x), std::min(extent.y0, p.y), std::max(extent.x1, p.x), std::max(extent.y1, p.y)};
    const uint32_t key = QuadixF16(&extent, 0);
    tgxwrite::Record& record = records[key];
    record.key = key;
    record.widePoints = true;
    // A part holds at most 64 KB.
    if (record.parts.empty() || record.parts.back().features.size() == kFeaturesPerPart) record.parts.emplace_back();
    tgxwrite::Feature f;
    f.bitSet = kRoadBits;
    std::string code = road.code.empty() ? std::string("271") : road.code;
    if (road.oneWay) code += road.oneWay;
    f.text = {code, road.classString, road.name};
    for (const tgxwrite::Text& t : road.extraTexts) f.items.push_back(tgxwrite::Item{true, {}, t});
    for (const tgxwrite::Point& p : road.points) f.items.push_back(tgxwrite::Item{false, p, {}});
    const RecordRef ref{key, 0, static_cast<uint16_t>(record.parts.size() - 1)};
    // The feature's index is the part's size before the push below, so these two statements must
    // keep their order.
    roads_.push_back(RouteRecord{ref, static_cast<uint16_t>(record.parts.back().features.size()), 0, 0, 0});
    record.parts.back().features.push_back(std::move(f));
  }
  tgxwrite::MapSpec map;
  for (auto& [key, record] : records) map.records.push_back(std::move(record));
  // On failure reader_ and route_ stay null, which the destructor allows for.
  if (!tgxwrite::buildTgx(map, &bytes_, &error_)) return;
  reader_ = GeodexerCreate(nullptr, nullptr);
  // The reader is given the address of bytes_, so that member must stay unchanged for as long as
  // the reader exists.
  GeodexerOpenIndirect(reader_, &bytes_, tgxwrite::readFromBytes, kArenaBytes);
  Open();
  // The reader's own whole-feature records, which know where the points begin.
  std::map<std::tuple<uint32_t, uint16_t, uint16_t>, RouteRecord> whole;
  GeodexerScanAllIDs(reader_);
  RouteRecord next;
  while (GeodexerNextID(reader_, &next) == 1) whole[{next.ref.key, next.ref.part, next.feature}] = next;
  // Looked up by key, part and feature, so that roads_ keeps the order of the given roads, which
  // the index of Whole relies on, whatever order the scan has.
  for (RouteRecord& road : roads_) road = whole[{road.ref.key, road.ref.part, road.feature}];
}

// roads_ stays empty here, so Whole throws for any index.
TestMap::TestMap(const std::string& path) {
  reader_ = GeodexerCreate(nullptr, nullptr);
  if (GeodexerOpen(reader_, path.c_str(), kArenaBytes) < 1) error_ = "cannot open " + path;
  Open();
}

void TestMap::Open() {
  PathwerkAttrInterp(reader_, FeatureInterpretation, SegmentInterpretation, 0, kMinCost);
  PathwerkCreate(&route_, reader_);
}

// The route handle was created on the reader, so it is destroyed first.
TestMap::~TestMap() {
  if (route_) PathwerkDestroy(route_);
  if (reader_) GeodexerDestroy(reader_);
}

RouteRecord TestMap::Whole(size_t index, bool along) const {
  const RouteRecord record = roads_.at(index);
  RouteRecord turned = record;
  if (!along) TgxFeatureReverse(reader_, record, &turned);
  return turned;
}

std::vector<RouteRecord> TestMap::Find(const RouteRecord& from, const RouteRecord& to) const {
  if (PathwerkFind(route_, &from, 1, &to, 1) < 1) return {};
  int32_t count = 0;
  const RouteRecord* records = nullptr;
  if (PathwerkRetrieve(route_, &count, &records) < 1) return {};
  return std::vector<RouteRecord>(records, records + count);
}

void TestMap::Interpret(GeodexFeatAttrFn feature, GeodexSegAttrFn segment, uintptr_t context,
                        int32_t costFigure) const {
  PathwerkAttrClear(reader_);
  PathwerkAttrInterp(reader_, feature, segment, context, costFigure);
}

std::vector<RouteRecord> TestMap::FindInTown(double fromEast, double fromNorth, double toEast, double toNorth) const {
  // Up to kAttachRoom roads near the point are collected for each end, and all of them are handed
  // to the engine as possible starts or targets. A negative count is taken as no roads.
  auto roadsNear = [this](double east, double north) {
    const BinPoint p = townmap::at(east, north);
    GeodexerCatFilter(reader_, 'R', "7");
    RouteRecord found[kAttachRoom];
    int32_t overflow = 0;
    const int count = TgxBinFeatureNearest(reader_, p.x, p.y, kAttachRadius, 0, -1, found, kAttachRoom, &overflow);
    return std::vector<RouteRecord>(found, found + std::max(count, 0));
  };
  const std::vector<RouteRecord> origins = roadsNear(fromEast, fromNorth);
  const std::vector<RouteRecord> targets = roadsNear(toEast, toNorth);
  if (origins.empty() || targets.empty() ||
      PathwerkFind(route_, origins.data(), static_cast<int32_t>(origins.size()), targets.data(),
                   static_cast<int32_t>(targets.size())) < 1)
    return {};
  int32_t count = 0;
  const RouteRecord* records = nullptr;
  if (PathwerkRetrieve(route_, &count, &records) < 1) return {};
  return std::vector<RouteRecord>(records, records + count);
}

}  // namespace directions_test
