// Generated road maps and their route-attribute interpretation.
#include "road_network.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <sstream>

#include "quadix.h"

namespace pathwerk_test {

namespace {

// Takes the first attribute coded "111", the code MapOf gives its road texts. Without one the
// level is -1, so FeatureInterpretation closes the feature both ways, and the ban stays 0.
RoadWords wordsOf(const AttributeList* in) {
  for (int32_t i = 0; i < in->count; ++i)
    if (std::strcmp(in->items[i].code, "111") == 0) return ParseWords(in->items[i].value);
  RoadWords closed;
  closed.level = -1;
  return closed;
}

}  // namespace

// cols and rows count blocks, not nodes: Grid(2, 2) gives 2 * 3 streets eastward, then 3 * 2
// northward. With rows 0 a single line of cols eastward streets remains.
std::vector<Road> Grid(int32_t cols, int32_t rows, const std::string& value) {
  std::vector<Road> roads;
  for (int32_t j = 0; j <= rows; ++j)
    for (int32_t i = 0; i < cols; ++i) roads.push_back({{At(i, j), At(i + 1, j)}, value, 1});
  for (int32_t i = 0; i <= cols; ++i)
    for (int32_t j = 0; j < rows; ++j) roads.push_back({{At(i, j), At(i, j + 1)}, value, 1});
  return roads;
}

std::vector<Road> ThroughStreets(int32_t n) {
  std::vector<Road> roads;
  for (const bool eastward : {true, false}) {
    for (int32_t line = 0; line <= n; ++line) {
      Road r;
      for (int32_t k = 0; k <= n; ++k) r.points.push_back(eastward ? At(k, line) : At(line, k));
      roads.push_back(std::move(r));
    }
  }
  return roads;
}

std::vector<Road> Placed(std::vector<Road> roads, int32_t factor, int32_t dx, int32_t dy) {
  for (Road& r : roads)
    for (tgxwrite::Point& p : r.points) p = {p.x * factor + dx, p.y * factor + dy};
  return roads;
}

std::vector<Road> Split(std::vector<Road> roads, int32_t pieces) {
  for (Road& r : roads) {
    std::vector<tgxwrite::Point> points{r.points.front()};
    for (size_t k = 1; k < r.points.size(); ++k) {
      const tgxwrite::Point a = r.points[k - 1], b = r.points[k];
      // Each new point is measured from a, not from the point before it, so rounding does not add
      // up and the last piece lands exactly on b: 0 to 1024 in 3 pieces gives 341, 682, 1024. The
      // product is 64-bit because a long stretch times piece can pass the int32_t range.
      for (int32_t piece = 1; piece <= pieces; ++piece)
        points.push_back({static_cast<int32_t>(a.x + int64_t{b.x - a.x} * piece / pieces),
                          static_cast<int32_t>(a.y + int64_t{b.y - a.y} * piece / pieces)});
    }
    r.points = std::move(points);
  }
  return roads;
}

std::vector<Road> RandomPlanarNetwork(int32_t cols, int32_t rows, uint32_t seed, int32_t bans) {
  Dice dice(seed);
  // With this jitter a cell corner at (0, 0) keeps x + y at 400 or less, while the diagonal
  // opposite it stays at 1024 - 400 = 624 or more. So a diagonal lies inside its own cell and the
  // network stays planar.
  constexpr int32_t kJitter = 200;
  std::vector<tgxwrite::Point> nodes;
  for (int32_t j = 0; j < rows; ++j)
    for (int32_t i = 0; i < cols; ++i)
      nodes.push_back(
          {i * kBlock + dice.Below(2 * kJitter + 1) - kJitter, j * kBlock + dice.Below(2 * kJitter + 1) - kJitter});
  auto node = [&](int32_t i, int32_t j) { return nodes[j * cols + i]; };
  std::vector<Road> roads;
  auto add = [&](tgxwrite::Point a, tgxwrite::Point b) {
    if (dice.Chance(10)) return;
    std::string value = "L1 A" + std::to_string(1024 + dice.Below(2048));
    if (dice.Chance(15)) value += dice.Chance(50) ? " O+" : " O-";
    roads.push_back({{a, b}, value, 1});
  };
  for (int32_t j = 0; j < rows; ++j)
    for (int32_t i = 0; i < cols; ++i) {
      if (i + 1 < cols) add(node(i, j), node(i + 1, j));
      if (j + 1 < rows) add(node(i, j), node(i, j + 1));
      // At most one diagonal per cell, since two would cross without a shared node.
      if (i + 1 < cols && j + 1 < rows && dice.Chance(30)) {
        if (dice.Chance(50))
          add(node(i, j), node(i + 1, j + 1));
        else
          add(node(i + 1, j), node(i, j + 1));
      }
    }
  // A ban from road a onto road b needs a's last point to be b's first.
  for (int32_t id = 1, tries = 0; id <= bans && tries < 100 * bans; ++tries) {
    // Each try draws one road, and tries end at 100 * bans, so a small network may get fewer bans
    // than asked. The identifier rises only when a pair is found, so identifiers run from 1
    // without gaps.
    Road& a = roads[dice.Below(static_cast<int32_t>(roads.size()))];
    // A road with a ban is passed over because RoadWords holds one identifier: a second R word
    // would replace the first.
    if (a.value.find('R') != std::string::npos || a.value.find('O') != std::string::npos) continue;
    for (Road& b : roads) {
      if (&b == &a || !(b.points.front() == a.points.back())) continue;
      if (b.value.find('R') != std::string::npos || b.value.find('O') != std::string::npos) continue;
      a.value += " R" + std::to_string(id);
      b.value += " R" + std::to_string(id);
      ++id;
      break;
    }
  }
  return roads;
}

std::vector<Road> ArterialGrid(int32_t nodes, int32_t arterialEvery, uint32_t seed) {
  constexpr int32_t kArterialLevel = 3;
  Dice dice(seed);
  std::vector<Road> roads;
  auto add = [&](tgxwrite::Point a, tgxwrite::Point b, bool arterial) {
    const int32_t level = arterial ? kArterialLevel : 1;
    const int32_t factor = kDefaultFactor + dice.Below(kDefaultFactor);
    std::string value = "L";
    value += std::to_string(level);
    value += " A";
    value += std::to_string(factor);
    roads.push_back({{a, b}, value, level});
  };
  for (int32_t j = 0; j < nodes; ++j)
    for (int32_t i = 0; i < nodes; ++i) {
      if (i + 1 < nodes) add(At(i, j), At(i + 1, j), j % arterialEvery == 0);
      if (j + 1 < nodes) add(At(i, j), At(i, j + 1), i % arterialEvery == 0);
    }
  return roads;
}

tgxwrite::MapSpec MapOf(const std::vector<Road>& roads, std::vector<RoadPlace>* places) {
  // Ordered by key, so the records come out in rising key order whatever the order of the roads;
  // features within a record keep road order.
  std::map<uint32_t, tgxwrite::Record> records;
  if (places) places->clear();
  for (const Road& r : roads) {
    BinPoint corner{INT32_MAX, INT32_MAX};
    for (const auto& p : r.points) {
      corner.x = std::min(corner.x, p.x);
      corner.y = std::min(corner.y, p.y);
    }
    const uint32_t key = QuadixF4(&corner, r.keyLevel);
    tgxwrite::Record& rec = records[key];
    rec.key = key;
    if (rec.parts.empty()) rec.parts.emplace_back();
    tgxwrite::Feature f;
    f.bitSet = 1;
    f.text = {"111", "street", r.value};
    for (const auto& p : r.points) f.items.push_back(tgxwrite::Item{false, p, {}});
    // Taken before the feature is pushed, so the size is the index it is about to get.
    if (places) places->push_back({RecordRef{key, 0, 0}, static_cast<uint32_t>(rec.parts[0].features.size())});
    rec.parts[0].features.push_back(std::move(f));
  }
  tgxwrite::MapSpec mapDesc;
  for (auto& [key, rec] : records) {
    // Two-byte points reach 65535 units from the cell's corner; a record of
    // a coarse key may reach further.
    constexpr int64_t kNarrowReach = 65535;
    // The key comes from each road's least x and y, so only the far side of the cell is tested.
    // The differences are 64-bit because two int32_t coordinates can lie further apart than
    // int32_t holds.
    BinRect cell{};
    QuadixF3(key, &cell);
    for (const tgxwrite::Feature& f : rec.parts[0].features)
      for (const tgxwrite::Item& item : f.items)
        if (int64_t{item.point.x} - cell.x0 > kNarrowReach || int64_t{item.point.y} - cell.y0 > kNarrowReach)
          rec.widePoints = true;
    mapDesc.records.push_back(std::move(rec));
  }
  return mapDesc;
}

// Words not given keep the RoadWords defaults, a repeated word replaces the earlier one and
// unknown letters are ignored. "L1 A1500 O+ R7" gives level 1, factor 1500, oneWay '+' and ban 7.
// L, A, K and R need a number after them, or the conversion throws.
RoadWords ParseWords(const std::string& value) {
  RoadWords w;
  std::istringstream in(value);
  std::string word;
  while (in >> word) {
    const std::string rest = word.substr(1);
    switch (word[0]) {
      case 'L': w.level = std::stoi(rest); break;
      case 'A': w.factor = std::stoi(rest); break;
      case 'K': w.kind = std::stoi(rest); break;
      case 'O': w.oneWay = rest.empty() ? 0 : rest[0]; break;
      case 'X': w.restricted = true; break;
      case 'R': w.ban = static_cast<uint32_t>(std::stoul(rest)); break;
    }
  }
  return w;
}

void FeatureInterpretation(const AttributeList* in, uintptr_t, void* out, uintptr_t) {
  auto* info = static_cast<FeatureTravelInfo*>(out);
  const RoadWords w = wordsOf(in);
  auto fill = [&](TravelHalf& h, bool open) {
    h.level = static_cast<int8_t>(open ? w.level : -1);
    h.kind = static_cast<uint8_t>(w.kind);
    h.costA = h.costB = w.factor;
    if (w.restricted) h.flags |= PATHWERK_TRAVEL_RESTRICTED;
  };
  // "O-" closes travel along the point order and "O+" travel against it; a negative level closes
  // both halves.
  fill(info->along, w.level >= 0 && w.oneWay != '-');
  fill(info->against, w.level >= 0 && w.oneWay != '+');
}

void SegmentInterpretation(const AttributeList* in, uintptr_t, void* out, uintptr_t) {
  auto* r = static_cast<SegmentRestrictions*>(out);
  const RoadWords w = wordsOf(in);
  // Without a ban, or without bit 0x08 in the flags, the lists stay untouched. New entries go
  // behind those already in the along list.
  if (w.ban == 0 || !(r->flags & 0x08)) return;
  for (uint8_t kind : {2, 4}) {
    RestrictionEntry& e = r->along[r->alongCount++];
    e = RestrictionEntry{};
    e.kind = kind;
    e.identifier = w.ban;
  }
}

}  // namespace pathwerk_test
