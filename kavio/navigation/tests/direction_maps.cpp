#include "direction_maps.h"

#include <cstring>

namespace directions_test {

namespace {

constexpr int32_t kMinCost = 1024;
constexpr uint32_t kRoadBits = 0x02 | (0x100u << 6);  // priority 2, subcategory 7

const AttributeItem* NameAttribute(const AttributeList* in) {
  for (int32_t i = 0; i < in->count; ++i)
    if (std::strlen(in->items[i].code) >= 3 && in->items[i].code[1] == '7' && in->items[i].code[2] == '1')
      return &in->items[i];
  return nullptr;
}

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
  tgxwrite::Record record;
  record.level = 0;
  record.widePoints = true;  // maps of several kilometres
  record.parts.emplace_back();
  for (const Road& road : roads) {
    tgxwrite::Feature f;
    f.bitSet = kRoadBits;
    std::string code = road.code.empty() ? std::string("271") : road.code;
    if (road.oneWay) code += road.oneWay;
    f.text = {code, road.classString, road.name};
    for (const tgxwrite::Text& t : road.extraTexts) f.items.push_back(tgxwrite::Item{true, {}, t});
    for (const tgxwrite::Point& p : road.points) f.items.push_back(tgxwrite::Item{false, p, {}});
    record.parts[0].features.push_back(std::move(f));
  }
  tgxwrite::MapSpec spec;
  spec.records.push_back(std::move(record));
  if (!tgxwrite::buildTgx(spec, &bytes_, &error_)) return;
  reader_ = GeodexerCreate(nullptr, nullptr);
  GeodexerOpenIndirect(reader_, &bytes_, tgxwrite::readFromBytes, 4 << 20);
  PathwerkAttrInterp(reader_, FeatureInterpretation, SegmentInterpretation, 0, kMinCost);
  PathwerkCreate(&route_, reader_);
  GeodexerScanAllIDs(reader_);
  RouteRecord whole;
  while (GeodexerNextID(reader_, &whole) == 1) roads_.push_back(whole);
}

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

}  // namespace directions_test
