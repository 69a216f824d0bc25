// The '!' and '|' parsers on small fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "frame/leading_number.h"
#include "frame/utility.h"

namespace {

// Calls the text parsers directly on literal inputs, without running the program, and checks what
// they keep, skip or clamp when a text is short, malformed or out of range. Many results come back
// through reference arguments, and some of those start out filled to tell appending from
// replacing. The traffic tests follow one text through its two parts, incident records split by
// '|' and then camera records split by '!'. The last test applies several overflow rules to the
// same scan of digits.
TEST(Parsers, SmallTexts) {
  const std::pair<const char*, bool> houseNumbers[] = {
      {"12", true}, {"12a-14B", true}, {"3\\5", true}, {"", true}, {"12 a", false}, {"1/2", false}, {"\xe9", false},
  };
  // Digits, letters, '-' and a backslash pass, and so does an empty text; a blank, '/' or a byte
  // beyond ASCII does not.
  for (const auto& [text, ok] : houseNumbers) EXPECT_EQ(IsHouseNumberText(text), ok) << text;

  CString left, right;
  EXPECT_TRUE(SplitAtHash(CString(u"Main St#12"), left, right));
  EXPECT_EQ(left, CString(u"Main St"));
  EXPECT_EQ(right, CString(u"12"));
  // A '#' with nothing before it counts as no split, just like a text without one.
  EXPECT_FALSE(SplitAtHash(CString(u"#12"), left, right));
  EXPECT_FALSE(SplitAtHash(CString(u"Main St"), left, right));

  // The text is cut at the first '!'. The numbers then go in twos, (10, 20) and (-3, 4), and 99
  // has no partner.
  CString pairs(u"Route!10!20!-3!4!99");
  std::vector<LONG> xs{7}, ys{8};
  ParseNumberPairs(pairs, xs, ys);
  EXPECT_EQ(pairs, CString(u"Route"));
  EXPECT_EQ(xs, (std::vector<LONG>{7, 10, -3}));  // appended; a lone x at the end is left
  EXPECT_EQ(ys, (std::vector<LONG>{8, 20, 4}));

  LONG px[] = {100, 5, -10};
  LONG py[] = {1, 1, 1};
  // Sums in place, the first element being the start: 100, 100 + 5 = 105, 105 - 10 = 95.
  AccumulateDeltas(px, py, 3);
  EXPECT_EQ(std::vector<LONG>(px, px + 3), (std::vector<LONG>{100, 105, 95}));
  EXPECT_EQ(std::vector<LONG>(py, py + 3), (std::vector<LONG>{1, 2, 3}));
  // The axes differ: x is subtracted from the origin, 1000 - 100 = 900, while y is added to it,
  // -50 + 2 = -48.
  ApplyOrigin(px, py, 2, POINT{1000, -50});
  EXPECT_EQ(px[0], 900);
  EXPECT_EQ(py[1], -48);

  LONG a, b, c, rest[3];
  EXPECT_TRUE(ParseThreeNumbers(CString(u"1!-2!30"), a, b, c));
  EXPECT_EQ((std::vector<LONG>{a, b, c}), (std::vector<LONG>{1, -2, 30}));
  EXPECT_FALSE(ParseThreeNumbers(CString(u"1!2"), a, b, c));
  // The missing number is set to 0 even on failure; c does not keep the 30 of the call before.
  EXPECT_EQ(c, 0);
  EXPECT_TRUE(ParseFourNumbers(CString(u"9!8!7!99999999999"), a, rest));
  EXPECT_EQ((std::vector<LONG>{a, rest[0], rest[1], rest[2]}), (std::vector<LONG>{9, 8, 7, 2147483647}));

  // Old contents are replaced here, not appended to. An empty entry gives -1 and a text that is no
  // number gives 0, so the two can be told apart.
  std::vector<CString> names{CString(u"old")};
  std::vector<LONG> numbers{5};
  ParseNameNumberList({CString(u"Fuel!12"), CString(), CString(u"Food!x")}, &names, numbers);
  EXPECT_EQ(names, (std::vector<CString>{CString(u"Fuel"), CString(), CString(u"Food")}));
  EXPECT_EQ(numbers, (std::vector<LONG>{12, -1, 0}));
  // A null names pointer leaves the names out and still fills the numbers.
  ParseNameNumberList({CString(u"Cash!3")}, nullptr, numbers);
  EXPECT_EQ(numbers, (std::vector<LONG>{3}));
}

TEST(Parsers, TrafficIncidentsAndExtras) {
  const char* text =
      "I-5 North|Accident|Lane closed|Slow|x|Mon 10:00,Mon 12:00|47.5|-122.25\r\n"
      "Bad place|b|c|d|x|e,f|95.0|10.0\r\n"  // outside the world: skipped
      "Bridge|Works|Closed|Detour|x|Tue,Wed|-0.5|0.5\r\n"
      "END\r\n"  // a missing separator ends the incidents
      "Camera 1!http://cam/1!47.6!-122.3\r\n"
      "broken!record\r\n"
      "Camera 2!http://cam/2!47.7!-122.4\r\n"
      "Camera 3!no line end!1!1";
  std::vector<CString> texts;
  std::vector<POINT> points;
  std::vector<TrafficExtra> extras;
  // Only the first and third records count, as latitude 95 is off the globe. Of the camera
  // records, "broken!record" has too few fields and the last has no line end, which leaves two
  // extras.
  ASSERT_EQ(ParseTrafficIncidents(text, texts, points, extras), 2);
  // The fifth field is dropped, and the comma in the sixth becomes a line break.
  EXPECT_EQ(texts[0], CString(u"I-5 North -\r\nAccident\r\nLane closed\r\nSlow\r\nMon 10:00\r\nMon 12:00"));
  // Units = degrees x 745654.0444444445 + 0.5, truncated toward zero.
  EXPECT_EQ(points[0].x, static_cast<LONG>(-122.25 * kMapUnitsPerDegree + 0.5));
  // Latitude comes first in the text but is y. 47.5 degrees gives 35418567.11, and with 0.5 added
  // it truncates to 35418567.
  EXPECT_EQ(points[0].y, 35418567);
  EXPECT_EQ(points[1].x, 372827);
  // -0.5 degrees gives -372827.02; adding 0.5 makes -372826.52, which truncates toward zero to
  // -372826, so the result is not the mirror of the positive one above.
  EXPECT_EQ(points[1].y, -372826);
  ASSERT_EQ(extras.size(), 2u);
  EXPECT_EQ(extras[0].text1, CString(u"Camera 1"));
  EXPECT_EQ(extras[0].text2, CString(u"http://cam/1"));
  EXPECT_EQ(extras[1].text1, CString(u"Camera 2"));
  EXPECT_EQ(extras[1].point.y, static_cast<LONG>(47.7 * kMapUnitsPerDegree + 0.5));
}

// Each field ends with its record: a short record never takes fields of the next one.
TEST(Parsers, TrafficRecordsEndAtTheirLineEnd) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    // A std::string, not a C string, because one case holds a zero byte that would otherwise end
    // the text early.
    std::string text;
    int incidents;
    std::vector<std::string> cameras;
  } cases[] = {
      {"a short incident ends the incidents; cameras follow", "A|B|C\r\nCam!http://c/1!61!25\r\n", 0, {"Cam"}},
      {"a short incident is not read as a camera", "a|b|c|d|e|f,g|61|25\r\nBridge|Works!x!60!25\r\n", 1, {}},
      {"a record without '|' begins the cameras", "Cam!l!61!25\r\nx|y|z\r\n", 0, {"Cam"}},
      {"lat and lon cut at the line end", "a|b|c|d|e|f,g|61\r\n25|b|c|d|e|f,g|1|2\r\n", 0, {}},
      {"a zero byte is a byte of its field", "a|b|c|d|e\0x|f,g|61|25\r\na|b|c|d|e|f,g|62|25\r\n"s, 2, {}},
      {"a camera cut at the line end", "Cam!l!61\r\n25\r\nCam2!l!61!25\r\n", 0, {"Cam2"}},
      {"no line end: nothing", "a|b|c|d|e|f,g|61|25", 0, {}},
  };
  for (const auto& c : cases) {
    // New for each case, so that nothing is carried over from the one before.
    std::vector<CString> texts;
    std::vector<POINT> points;
    std::vector<TrafficExtra> extras;
    EXPECT_EQ(ParseTrafficIncidents(c.text, texts, points, extras), c.incidents) << c.name;
    std::vector<std::string> names;
    for (const TrafficExtra& e : extras) names.push_back(e.text1.ToUtf8());
    EXPECT_EQ(names, c.cameras) << c.name;
  }
}

TEST(Parsers, TrafficLimits) {
  std::string text;
  // Both parts overshoot their limits: 120 incidents against 99, and 40 extras against 32.
  for (int i = 0; i < 120; ++i) text += "a|b|c|d|e|f,g|1|2\r\n";
  text += "--\r\n";
  for (int i = 0; i < 40; ++i) text += "t!u!1!2\r\n";
  std::vector<CString> texts;
  std::vector<POINT> points;
  std::vector<TrafficExtra> extras;
  EXPECT_EQ(ParseTrafficIncidents(text.c_str(), texts, points, extras), kMaxTrafficIncidents);
  EXPECT_EQ(points.size(), 99u);
  // The incident records past the limit do not hold four '!' fields: skipped as extras.
  EXPECT_EQ(extras.size(), 32u);
}

// Each overflow rule at the edges of 32 bits, over one scan of blanks, sign and digits.
TEST(Parsers, LeadingNumberRules) {
  using kavio::LeadingSign;
  // The bound itself is refused: 99999 passes and 100000 does not.
  constexpr int32_t kBound = 100000;
  struct Case {
    const char* text;
    LeadingSign sign;
    // Clamps to the nearest end of the 32-bit range; a text without digits gives 0.
    int32_t saturated;
    // Empty only on overflow, so a text without digits still gives 0.
    std::optional<int32_t> checked;
    // Also empty for a negative number and where there are no digits, so here "" differs from a
    // zero.
    std::optional<int32_t> below;
  };
  const Case cases[] = {
      {"", LeadingSign::Allowed, 0, 0, std::nullopt},
      {" \t\r\n42x", LeadingSign::Allowed, 42, 42, 42},
      {"+7", LeadingSign::Allowed, 7, 7, 7},
      {"-7", LeadingSign::Allowed, -7, -7, std::nullopt},
      {"-7", LeadingSign::Refused, 0, 0, std::nullopt},
      {"-", LeadingSign::Allowed, 0, 0, std::nullopt},
      {"99999", LeadingSign::Refused, 99999, 99999, 99999},
      {"100000", LeadingSign::Refused, 100000, 100000, std::nullopt},
      {"2147483647", LeadingSign::Allowed, INT32_MAX, INT32_MAX, std::nullopt},
      {"2147483648", LeadingSign::Allowed, INT32_MAX, std::nullopt, std::nullopt},
      {"-2147483648", LeadingSign::Allowed, INT32_MIN, INT32_MIN, std::nullopt},
      {"-2147483649", LeadingSign::Allowed, INT32_MIN, std::nullopt, std::nullopt},
      {"000000000000000000000000012", LeadingSign::Allowed, 12, 12, 12},
      {"98765432109876543210987654321", LeadingSign::Allowed, INT32_MAX, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // With the sign refused, "-7" stops the scan at once and counts as having no digits. Leading
    // zeros do not count towards overflow, however many there are.
    const kavio::LeadingDigits digits =
        kavio::ReadLeadingDigits(std::string_view(c.text), kavio::kStoredBlanks, c.sign);
    EXPECT_EQ(kavio::SaturatedInt32(digits), c.saturated) << c.text;
    EXPECT_EQ(kavio::CheckedInt32(digits), c.checked) << c.text;
    EXPECT_EQ(kavio::NumberBelow(digits, kBound), c.below) << c.text;
  }
  // The scan ends after the digits, and reads wide texts alike.
  EXPECT_EQ(kavio::ReadLeadingDigits(std::string_view(" -12!3"), " ", LeadingSign::Allowed).end, 4u);
  EXPECT_EQ(
      kavio::SaturatedInt32(kavio::ReadLeadingDigits(std::u16string_view(u"  305 Main"), " ", LeadingSign::Refused)),
      305);

  EXPECT_DOUBLE_EQ(kavio::LeadingDecimalOrNaN(" +61.25|"), 61.25);
  // A text without a number gives 0, while one too large for a double gives NaN, so a caller can
  // tell overflow from absence.
  EXPECT_EQ(kavio::LeadingDecimalOrNaN("north"), 0);
  EXPECT_TRUE(std::isnan(kavio::LeadingDecimalOrNaN("1e999")));
}

}  // namespace
