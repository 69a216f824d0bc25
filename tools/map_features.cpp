/*
 * Builds features and text triples for roads, lines, areas, points and route restrictions as plain
 * values, with no shared state. Each code starts with the priority digit, followed by the type
 * characters and, for some, a sign. bitSetOf, priorityOf and isArea read these fixed positions
 * back, so builders and readers have to change together.
 */
#include "map_features.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace townmap {

namespace {

constexpr const char* kCountry = "FIN";
constexpr int kHoursFromUtc = 2;
// The place text in its full form: four city fields, the last three empty, then the region.
constexpr const char* kRegionAfterCity = "\\\\\\\\Etelä-Suomi";
// Subcategory bits: the class's base word shifted by the digit less one.
constexpr uint32_t kPointLineBase = 0x00000100;
constexpr uint32_t kAreaBase = 0x01010000;

// Yields one character, so the priority must be a single digit; bitSetOf further needs it to be at
// least 1, or its shift count turns negative.
std::string digit(int priority) { return std::string(1, static_cast<char>('0' + priority)); }

}  // namespace

// The braces list the eight characters one by one: class '3', sub-class ' ', speed 'E' and width
// '2' give "3 E    2".
std::string RoadClass::text() const { return {roadClass, subClass, speed, ' ', ' ', ' ', ' ', width}; }

Feature road(int priority, const RoadClass& cls, OneWay oneWay, const std::string& name, const Place& place,
             std::vector<BinPoint> points) {
  std::string code = digit(priority) + "71";
  if (oneWay != OneWay::kNo) code += oneWay == OneWay::kAlong ? '+' : '-';
  Feature f{code, cls.text(), name, {}, std::move(points)};
  f.attributes.push_back(digit(priority) + "21|" + kCountry + "\\" + place.zip + "\\" + std::to_string(kHoursFromUtc) +
                         "|" + place.city + kRegionAfterCity);
  return f;
}

std::vector<std::string> manoeuvreBan(int priority, int number, const std::string& condition) {
  const std::string code = digit(priority) + "7B+| P";
  const char mark = condition.empty() ? '0' : '1';
  std::vector<std::string> triples;
  // Each ban takes up two numbers, so bans numbered only one apart would share one. Priority 2,
  // number 10 and condition "A V(10)" give "27B+| PB1|10", "25B||10\A V(10)", "27B+| PE1|11" and
  // "25B||11\A V(10)".
  for (const auto& [side, n] : {std::pair{'B', number}, std::pair{'E', number + 1}}) {
    triples.push_back(code + side + mark + "|" + std::to_string(n));
    if (!condition.empty()) triples.push_back(digit(priority) + "5B||" + std::to_string(n) + "\\" + condition);
  }
  return triples;
}

std::string gate(int priority, int number) { return digit(priority) + "4B| B0|" + std::to_string(number); }

std::string sign(int priority, char mark, char where, const std::string& text) {
  return digit(priority) + "7B" + std::string(1, mark) + "| S" + where + "|" + text;
}

Feature line(int priority, LineKind kind, const std::string& name, std::vector<BinPoint> points) {
  // The display styles these lines by the first characters of the second
  // text: 'W' water (with '1' after it a dashed, labelled brook), 'R' a
  // railway; in subcategory 5 'W' is the boundary's style.
  switch (kind) {
    case LineKind::kRiver: return Feature{digit(priority) + "41", "W", name, {}, std::move(points)};
    case LineKind::kBrook: return Feature{digit(priority) + "41", "W1", name, {}, std::move(points)};
    case LineKind::kRailway: return Feature{digit(priority) + "41", "R", name, {}, std::move(points)};
    case LineKind::kBoundary: break;
  }
  return Feature{digit(priority) + "51", "W", name, {}, std::move(points)};
}

Feature area(int priority, AreaRow row, const std::string& kind, const std::string& name, std::vector<BinPoint> ring,
             bool hole) {
  // The ring must come in open and with at least one point; repeating the first point closes it.
  ring.push_back(ring.front());
  // The row's enumerator value is itself the code character, so a priority 3 water area gets
  // "352+".
  const std::string code = digit(priority) + static_cast<char>(row) + "2" + (hole ? "-" : "+");
  return Feature{code, kind, name, {}, std::move(ring)};
}

Feature point(int priority, PointRow row, const std::string& kind, const std::string& name, BinPoint at) {
  return Feature{digit(priority) + static_cast<char>(row) + "0", kind, name, {}, {at}};
}

uint32_t bitSetOf(const std::string& code) {
  const uint32_t priorityBit = 1u << (code[0] - '1');
  const uint32_t base = code[2] == '2' ? kAreaBase : kPointLineBase;
  // "371" gives 0x4 | (0x100 << 6) = 0x4004, and "352+" gives 0x4 | (0x01010000 << 4) =
  // 0x10100004.
  return priorityBit | (base << (code[1] - '1'));
}

int priorityOf(const Feature& f) { return f.code[0] - '0'; }

bool isArea(const Feature& f) { return f.code[2] == '2'; }

}  // namespace townmap
