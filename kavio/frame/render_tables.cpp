/*
 * Turns a scale, a night flag, a subcategory character or a road's strings into drawing attributes
 * and label text. The lookups read constant tables and keep no changeable state, so they can be
 * called in any order. The night flag reaches the area rows through the colour scheme, which
 * replaces two of their fills, while line styles are built up by laying every matching row over
 * the defaults. Rows handed out by pointer or reference live in static storage; text and character
 * lists go into the caller's buffer, whose size includes the terminator.
 */
#include "frame/render_tables.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "frame/label_draw.h"

namespace {

// Day first, then night. Colours are COLORREF values with blue in the high byte: 0xFFC000 is blue
// 255, green 192, red 0.
constexpr RenderScheme kSchemes[2] = {{0xD2FFFF, 0x4BC04B, 0xFFC000, 0xFFFF00},
                                      {0x80C0C0, 0x00D200, 0x80C000, 0xFFFF00}};

struct ScaleRow {
  int threshold;
  PriorityBand band;
};
// Thresholds must ascend, because the lookup keeps the last row that the scale reaches.
constexpr ScaleRow kScaleRows[] = {{8, {1, 1}},   {50, {1, 2}},   {150, {2, 2}},  {270, {4, 4}},   {400, {4, 4}},
                                   {800, {4, 5}}, {2000, {5, 5}}, {4000, {5, 5}}, {200000, {5, 5}}};

constexpr AreaRow kAreaRows[kAreaRowCount] = {{'2', 0xB4DCDC, 0x000000}, {'4', 0xDCDCDC, 0x800080},
                                              {'6', 0xF0F0F0, 0x9664B4}, {'3', 0x4BC04B, 0xFFFFFF},
                                              {'5', 0xFFC000, 0xFFFFFF}, {'7', 0x800080, 0xFFFFFF}};
// Positions in kAreaRows, not subcategory digits: row 4 holds subcategory '5'. Reordering the
// table means changing these too.
constexpr int kParkRow = 3, kWaterRow = 4;

// -1 in style, width, colour or label colour keeps the value found so far.
constexpr int kKeep = -1;
// A row applies when the class string has `character` at the zero-based `position`.
struct StyleRow {
  int position;
  char character;
  int penStyle;
  int width;
  int colour;
  int labelColour;
  int priorityLimit;
};
constexpr StyleRow kWaterStyles[] = {{0, 'W', 0, 1, 0xFFC000, kKeep, 5},
                                     {0, 'R', 1, 1, 0x808000, 0x808000, 5},
                                     {0, 'S', 0, 1, 0x00FFFF, kKeep, 5},
                                     {1, '1', 1, 1, 0xFFC000, 0xC00000, 5},
                                     {0, 'B', 0, 1, 0xDCDCDC, 0xDCDCDC, 5}};
constexpr StyleRow kBoundaryStyles[] = {{0, 'W', 1, 1, 0x00FF00, kKeep, 5}};
// Order matters: the rows for position 7 come last so that their width replaces the 1 set by
// earlier rows. With '1' at position 0, '0' at 4 and '3' at 7, the line gets colour 0x00FF00,
// label colour 0x800000 and width 3.
constexpr StyleRow kRoadStyles[] = {
    {0, '1', 0, 1, 0x0032A0, 0x800000, 5},         {0, '2', 0, 1, 0x699BAF, 0x800000, 5},
    {0, '3', 0, 1, 0x808080, 0x808080, 5},         {0, '4', 1, 1, 0x808080, 0x808080, 5},
    {0, '8', 0, 1, 0x000000, 0x808080, 5},         {0, '9', 0, 1, 0x185CC0, 0x808080, 5},
    {4, '0', kKeep, kKeep, 0x00FF00, 0x800000, 5}, {6, 'F', 1, 1, 0x808080, 0x808080, 5},
    {5, 'F', 1, 1, 0x808080, 0x808080, 5},         {7, '1', kKeep, 1, kKeep, kKeep, 5},
    {7, '2', kKeep, 2, kKeep, kKeep, 5},           {7, '3', kKeep, 3, kKeep, kKeep, 5},
    {7, '4', kKeep, 4, kKeep, kKeep, 5},           {9, 'U', 0, 1, kKeep, kKeep, 5}};

struct StyleTable {
  char digit;
  const StyleRow* rows;
  size_t count;
};
// The digits here must agree with StyledLineDigits.
constexpr StyleTable kStyleTables[] = {{'4', kWaterStyles, std::size(kWaterStyles)},
                                       {'5', kBoundaryStyles, std::size(kBoundaryStyles)},
                                       {'7', kRoadStyles, std::size(kRoadStyles)}};

constexpr PointRow kPointRows[] = {
    {'2', 0x0032A0, 0x0032A0, 2}, {'3', 0x808000, 0x000000, 1}, {'4', 0x800080, 0x004080, 1}};
constexpr PointRow kBoundaryRows[] = {{'3', 0x606000, 0x000000, 1}};

constexpr const char* kRoundabout = "Roundabout";
constexpr const char* kRampMarks[] = {":RN", ":EX", ":AX"};
constexpr size_t kPlainNameLimit = 99;
constexpr size_t kUsRouteLength = 6, kInterstateLength = 5;

// "A\B\C" becomes "A\B"; text with fewer than two backslashes is returned whole.
std::string CutAtSecondBackslash(std::string text) {
  const size_t first = text.find('\\');
  if (first == std::string::npos) return text;
  const size_t second = text.find('\\', first + 1);
  return second == std::string::npos ? text : text.substr(0, second);
}

}  // namespace

const RenderScheme& RenderSchemeFor(int night) { return kSchemes[night ? 1 : 0]; }

// Scale 300 reaches the row of 270, {4, 4}; with bird view level 3 the integer half adds 1, giving
// {5, 5}. A scale below 8 still gets the first row.
PriorityBand PriorityBandFor(int scale, int birdViewLevel) {
  size_t row = 0;
  for (size_t i = 0; i < std::size(kScaleRows); ++i)
    if (kScaleRows[i].threshold <= scale) row = i;
  PriorityBand band = kScaleRows[row].band;
  if (row > 0) {
    band.minPriority += birdViewLevel / 2;
    band.lowPriority += birdViewLevel / 2;
  }
  return band;
}

// `i` indexes the table directly, so it must be 0 to kAreaRowCount - 1. The row is a copy, which
// lets the scheme's fill be written into it.
AreaRow AreaRowFor(int i, int night) {
  AreaRow row = kAreaRows[i];
  if (i == kParkRow) row.fill = RenderSchemeFor(night).areaRow3;
  if (i == kWaterRow) row.fill = RenderSchemeFor(night).areaRow4;
  return row;
}

const char* StyledLineDigits() { return "457"; }

// A null name counts as empty and yields the defaults. Rows are applied in table order, so a later
// match overrides an earlier one field by field.
LineStyle LineStyleFor(char digit, const char* name, int minPriority) {
  LineStyle style;
  const size_t length = name ? std::strlen(name) : 0;
  for (const StyleTable& table : kStyleTables) {
    if (table.digit != digit) continue;
    for (size_t i = 0; i < table.count; ++i) {
      const StyleRow& row = table.rows[i];
      // The length test has to come first; it keeps a short class string from being read past its
      // end.
      if (static_cast<size_t>(row.position) >= length || name[row.position] != row.character) continue;
      if (row.penStyle != kKeep) style.penStyle = row.penStyle;
      if (row.width != kKeep) style.width = row.width;
      if (row.colour != kKeep) style.colour = static_cast<COLORREF>(row.colour);
      if (row.labelColour != kKeep) style.labelColour = static_cast<COLORREF>(row.labelColour);
      // One matching row is enough to hide the line, and no later row shows it again. A line that
      // matches no row stays visible at any priority.
      if (row.priorityLimit <= minPriority) style.hidden = true;
    }
  }
  return style;
}

// Each channel is capped on its own so that it cannot carry into the next: 0x0032A0 becomes
// 0x80B2FF, where red 0xA0 + 0x80 stops at 0xFF.
COLORREF LightenColour(COLORREF c) {
  COLORREF out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned channel = std::min(((c >> shift) & 0xFFu) + 0x80u, 0xFFu);
    out |= channel << shift;
  }
  return out;
}

// Subcategory '3' is in both tables with different colours, so the flag decides which row is
// found.
const PointRow* PointRowFor(char subcategory, bool boundary) {
  const PointRow* rows = boundary ? kBoundaryRows : kPointRows;
  const size_t count = boundary ? std::size(kBoundaryRows) : std::size(kPointRows);
  for (size_t i = 0; i < count; ++i)
    if (rows[i].subcategory == subcategory) return &rows[i];
  return nullptr;
}

// With maxLimit 1 the point rows give "34", with 2 they give "234".
void PointRowCharacters(bool boundary, int maxLimit, char* out, size_t size) {
  const PointRow* rows = boundary ? kBoundaryRows : kPointRows;
  const size_t count = boundary ? std::size(kBoundaryRows) : std::size(kPointRows);
  size_t n = 0;
  // Stopping at n + 1 keeps one byte for the terminator; a list that does not fit is cut short.
  for (size_t i = 0; i < count && n + 1 < size; ++i)
    if (rows[i].priorityLimit <= maxLimit) out[n++] = rows[i].subcategory;
  if (size) out[n] = '\0';
}

// Picks the source text first, then cuts it, then shortens route numbers. The value
// "I-280:EX5/Main St\Downtown\North" carries a ramp mark, so the part after the first '/' is taken
// and cut to "Main St\Downtown".
void RoadLabelText(const char* name, const char* value, char* out, size_t size) {
  if (!size) return;
  out[0] = '\0';
  const std::string v = value ? value : "";
  std::string text;
  if ((name && name[0] == '8') || v.find("Rotary") != std::string::npos) {
    text = kRoundabout;
  } else if (v.find(kRampMarks[0]) != std::string::npos || v.find(kRampMarks[1]) != std::string::npos ||
             v.find(kRampMarks[2]) != std::string::npos) {
    // A ramp without a '/' has no destination and ends up with an empty label.
    const size_t slash = v.find('/');
    text = slash == std::string::npos ? std::string() : v.substr(slash + 1);
  } else {
    text = v.substr(0, kPlainNameLimit);
  }
  text = CutAtSecondBackslash(text);
  if (text.rfind("US-", 0) == 0) {
    // The minimum matters because resize would pad a shorter name with null characters. "US-101 N"
    // becomes "US-101", while "US-1" stays as it is.
    text.resize(std::min(text.size(), kUsRouteLength));
  } else if (text.rfind("I-", 0) == 0) {
    text.resize(std::min(text.size(), kInterstateLength));
  } else {
    // The text is replaced only on a match; other names pass through unchanged.
    char shield[kShieldTextSize];
    if (MatchStateRouteName(text.c_str(), shield, sizeof shield)) text = shield;
  }
  // strncpy leaves no terminator when the text fills the buffer, so the last byte is set
  // separately.
  std::strncpy(out, text.c_str(), size - 1);
  out[size - 1] = '\0';
}
