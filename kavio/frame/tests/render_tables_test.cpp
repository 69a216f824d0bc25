// The map's drawing tables: priority bands by scale, line styles, road label texts.
#include <gtest/gtest.h>

#include <string>

#include "frame/render_tables.h"

namespace {

TEST(RenderTables, PriorityBandIsTheLastRowAtOrBelowTheScale) {
  struct Case {
    int scale, birdLevel, minPriority, lowPriority;
  } cases[] = {
      {8, 0, 1, 1},
      {49, 0, 1, 1},
      {50, 0, 1, 2},
      {149, 0, 1, 2},
      {150, 0, 2, 2},
      {270, 0, 4, 4},
      {400, 0, 4, 4},
      {600, 0, 4, 4},
      {799, 0, 4, 4},
      {800, 0, 4, 5},
      {8, 2, 1, 1},  // bird view: the first row
                     // gets no addition
      {50, 2, 2, 3},
      {50, 1, 1, 2},
      {1000000, 0, 5, 5},
  };
  for (const Case& c : cases) {
    const PriorityBand band = PriorityBandFor(c.scale, c.birdLevel);
    EXPECT_EQ(band.minPriority, c.minPriority) << c.scale << " level " << c.birdLevel;
    EXPECT_EQ(band.lowPriority, c.lowPriority) << c.scale << " level " << c.birdLevel;
  }
}

TEST(RenderTables, LineStylesApplyEveryMatchingRowInOrder) {
  struct Case {
    char digit;
    const char* name;
    int minPriority;
    int penStyle, width;
    COLORREF colour, labelColour;
    bool hidden;
  } cases[] = {
      {'4', "R", 1, 1, 1, 0x808000, 0x808000, false},           // railway: dashed, labelled in its colour
      {'4', "W", 1, 0, 1, 0xFFC000, kNoLabelColour, false},     // river: solid, no label
      {'4', "W1", 1, 1, 1, 0xFFC000, 0xC00000, false},          // brook: the second row overrides
      {'7', "11L    4", 1, 0, 4, 0x0032A0, 0x800000, false},    // motorway, width digit 4
      {'7', "3 D    2", 1, 0, 2, 0x808080, 0x808080, false},    // street
      {'7', "4 C    1", 1, 1, 1, 0x808080, 0x808080, false},    // minor street, dashed
      {'7', "9EF    2", 1, 0, 2, 0x185CC0, 0x808080, false},    // ramp
      {'7', "2 H 0  3", 1, 0, 3, 0x00FF00, 0x800000, false},    // '0' at 4 keeps style and width
      {'7', "2 H    3 U", 1, 0, 1, 0x699BAF, 0x800000, false},  // 'U' at 9 resets the width
      {'7', "3", 1, 0, 1, 0x808080, 0x808080, false},           // rows past the name's end do not match
      {'7', "3 D    2", 5, 0, 2, 0x808080, 0x808080, true},     // a limit at most minPriority hides
      {'5', "X", 1, 0, 1, 0x0000FF, kNoLabelColour, false},     // no row: the defaults
      {'6', "W", 1, 0, 1, 0x0000FF, kNoLabelColour, false},     // no table
  };
  for (const Case& c : cases) {
    const LineStyle s = LineStyleFor(c.digit, c.name, c.minPriority);
    EXPECT_EQ(s.penStyle, c.penStyle) << c.digit << c.name;
    EXPECT_EQ(s.width, c.width) << c.digit << c.name;
    EXPECT_EQ(s.colour, c.colour) << c.digit << c.name;
    EXPECT_EQ(s.labelColour, c.labelColour) << c.digit << c.name;
    EXPECT_EQ(s.hidden, c.hidden) << c.digit << c.name;
  }
  EXPECT_EQ(std::string(StyledLineDigits()), "457");
  EXPECT_EQ(LightenColour(0x0032A0), 0x80B2FFu);
  EXPECT_EQ(LightenColour(0x808080), 0xFFFFFFu);
}

TEST(RenderTables, RoadLabelTexts) {
  struct Case {
    const char* name;
    const char* value;
    const char* text;
  } cases[] = {
      {"8 D    2", "Torikatu", "Roundabout"},
      {"3 D    2", "Old Rotary Way", "Roundabout"},
      {"9EF    2", ":EX/Lehtola", "Lehtola"},
      {"9EF    2", ":RN no slash", ""},
      {"9EF    2", "x:AX/Harju\\north\\more", "Harju\\north"},
      {"3 D    2", "Kuusipolku\\a\\b", "Kuusipolku\\a"},
      {"2 H    3", "US-23 Lehtola", "US-23 "},
      {"1 1L   4", "I-75 North", "I-75 "},
      {"2 H    3", "SR 58", "SR-58"},
      {"3 D    2", "HOME 3 RD", "HOME 3 RD"},
      {"3 D    2", "", ""},
  };
  for (const Case& c : cases) {
    char out[kRoadLabelTextSize];
    RoadLabelText(c.name, c.value, out, sizeof out);
    EXPECT_EQ(std::string(out), c.text) << c.value;
  }
  // A value longer than the label table keeps its first 99 characters.
  char out[kRoadLabelTextSize];
  RoadLabelText("3", std::string(150, 'k').c_str(), out, sizeof out);
  EXPECT_EQ(std::string(out).size(), 99u);
}

TEST(RenderTables, PointRowsByPriorityLimit) {
  char rows[8];
  PointRowCharacters(false, 1, rows, sizeof rows);
  EXPECT_EQ(std::string(rows), "34");
  PointRowCharacters(false, 2, rows, sizeof rows);
  EXPECT_EQ(std::string(rows), "234");
  PointRowCharacters(true, 5, rows, sizeof rows);
  EXPECT_EQ(std::string(rows), "3");
  ASSERT_NE(PointRowFor('2', false), nullptr);
  EXPECT_EQ(PointRowFor('2', false)->label, 0x0032A0u);
  EXPECT_EQ(PointRowFor('2', true), nullptr);
  EXPECT_EQ(PointRowFor('3', true)->symbol, 0x606000u);
}

}  // namespace
