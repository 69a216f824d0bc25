// The two route callbacks on attribute lists made here, without a map: what each travel
// direction of a road gets, and which restrictions each direction lists.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "navigation/route_rules.h"

namespace {

// Builds attribute lists from short texts, hands them to the navigation callbacks and compares
// what these write with expected records. ListOf makes the list, RequestFor the settings, and Word
// passes the request's address as the integer argument, so a callback can also write back into the
// request. Travel and the fixture's Restrict first put stale levels or counts into the result, so
// that a field left untouched shows up as a wrong one. The last tests call the recording, cost and
// time functions directly, without a list.
struct Text {
  std::string code, value, condition;
};

// The caller keeps the number of texts within what items can hold, since count is not checked
// here. The longest list in these tests has 50 texts.
std::unique_ptr<AttributeList> ListOf(const std::vector<Text>& texts) {
  auto list = std::make_unique<AttributeList>();
  // The copies below write at most one byte less than each buffer, and strncpy adds no terminator
  // when it cuts a text. The zero bytes set here end such a text, and count starts from 0.
  std::memset(list.get(), 0, sizeof *list);
  for (const Text& t : texts) {
    AttributeItem& item = list->items[list->count++];
    std::strncpy(item.code, t.code.c_str(), sizeof item.code - 1);
    // The columns shift by one: a Text's value goes into the item's name, and its condition into
    // the item's value.
    std::strncpy(item.name, t.value.c_str(), sizeof item.name - 1);
    std::strncpy(item.value, t.condition.c_str(), sizeof item.value - 1);
    // The lengths are measured on the stored copies, so they stay right for a text that was cut to
    // fit.
    item.codeLength = static_cast<uint32_t>(std::strlen(item.code));
    item.nameLength = static_cast<uint32_t>(std::strlen(item.name));
    item.valueLength = static_cast<uint32_t>(std::strlen(item.value));
  }
  return list;
}

RouteRequest RequestFor(int32_t config, int32_t mode = 0) {
  RouteRequest request;
  request.config[0] = config;
  request.configCount = 1;
  request.mode = mode;
  return request;
}

// The word is a plain address, so the request must outlive the call. Although the parameter is
// const, a callback does write through it, as the time offset test shows, so the request passed
// must not itself be a const object.
uintptr_t Word(const RouteRequest& request) { return reinterpret_cast<uintptr_t>(&request); }

FeatureTravelInfo Travel(const std::vector<Text>& texts, RouteRequest& request) {
  FeatureTravelInfo info{};
  info.against.flags = info.along.flags = PATHWERK_TRAVEL_WANTED;
  info.against.level = info.along.level = 7;  // stale values that the callback must replace
  // The temporary list lives until the end of this statement, long enough for the callback to read
  // it through the raw pointer.
  InterpretFeatureAttrs(ListOf(texts).get(), 0, &info, Word(request));
  return info;
}

// cost is checked against costA and speedCost against costB. The two part where a mode, a mark or
// the vehicle value changes the cost but not the speed.
struct Half {
  int level;
  int kind;
  int32_t cost;
  int32_t speedCost;
};
constexpr Half kClosed{-1, 0, 0, 0};

void ExpectHalf(const TravelHalf& got, const Half& want, const char* side) {
  EXPECT_EQ(got.level, want.level) << side;
  // For a closed half only the level is compared, so the zeros in kClosed are fillers, not
  // expectations.
  if (want.level < 0) return;
  EXPECT_EQ(got.kind, want.kind) << side;
  EXPECT_EQ(got.costA, want.cost) << side;
  EXPECT_EQ(got.costB, want.speedCost) << side;
}

// The speed costs agree with 85332 divided by the speed in mph and rounded: 35 gives 2438, 70
// gives 1219 and 75 gives 1138. A speed in km/h is converted first, so 45 km/h is about 27.96 mph
// and gives 3052. The first cost can leave that figure: 'U' doubles 2438 to 4876, the default
// configuration sets 42666 and a vehicle value of 1 sets 85332.
TEST(RouteRules, RoadClassesGiveEachDirectionKindLevelAndCosts) {
  struct Case {
    const char* what;
    // The first digit of a code gives the level, so 271 is level 2 and 571 level 5. Order matters
    // when there are two texts: the toll road under extra mode 6 is passed over and the next text
    // fills the halves, while the road marked '2' under configuration 1 closes them although a
    // usable text follows.
    std::vector<Text> texts;
    int32_t config, mode, extraMode, vehicleValue;
    Half against, along;
  } const cases[] = {
      {"'+' fills the along half only", {{"271+", "2 3", ""}}, 10, 0, 0, 0, kClosed, {2, 0, 2438, 2438}},
      {"'-' fills the against half only", {{"371-", "2 3", ""}}, 10, 0, 0, 0, {3, 0, 2438, 2438}, kClosed},
      {"mode 4 closes highways", {{"571", "11L", ""}}, 10, 4, 0, 0, kClosed, kClosed},
      {"mode 4 closes links", {{"471", "91F", ""}}, 10, 4, 0, 0, kClosed, kClosed},
      {"the default configuration closes highways", {{"571", "11L", ""}}, 15, 0, 0, 0, kClosed, kClosed},
      {"the default configuration closes links", {{"471", "9EF", ""}}, 15, 0, 0, 0, kClosed, kClosed},
      {"the default configuration costs 42666",
       {{"271", "3 D", ""}},
       15,
       0,
       0,
       0,
       {2, 0, 42666, 3924},
       {2, 0, 42666, 3924}},
      {"the default configuration drives a one-way road both ways",
       {{"271+", "3 D", ""}},
       15,
       0,
       0,
       0,
       {2, 0, 42666, 3924},
       {2, 0, 42666, 3924}},
      {"mode 2 costs 2438 whatever the speed", {{"271", "2 9", ""}}, 10, 2, 0, 0, {2, 0, 2438, 898}, {2, 0, 2438, 898}},
      {"class 'V' is free", {{"171", "V  ", ""}}, 10, 0, 0, 0, {1, 3, 0, 0}, {1, 3, 0, 0}},
      {"speed '3' is 35 mph", {{"271", "2 3", ""}}, 10, 0, 0, 0, {2, 0, 2438, 2438}, {2, 0, 2438, 2438}},
      {"speed 'E' is 45 km/h", {{"271", "2 E", ""}}, 10, 0, 0, 0, {2, 0, 3052, 3052}, {2, 0, 3052, 3052}},
      {"speed '7' on a link in mode 0 is 70 mph",
       {{"471", "917", ""}},
       10,
       0,
       0,
       0,
       {4, 1, 1219, 1219},
       {4, 1, 1219, 1219}},
      {"speed '7' on a link in mode 3 is 75 mph",
       {{"471", "917", ""}},
       10,
       3,
       0,
       0,
       {4, 1, 1138, 1138},
       {4, 1, 1138, 1138}},
      {"a highway in mode 3 costs 3413", {{"571", "113", ""}}, 10, 3, 0, 0, {5, 2, 3413, 2438}, {5, 2, 3413, 2438}},
      {"'U' doubles the cost, not the speed cost",
       {{"271", "2 3      U", ""}},
       10,
       0,
       0,
       0,
       {2, 0, 4876, 2438},
       {2, 0, 4876, 2438}},
      {"a vehicle value of 1 costs every road 85332",
       {{"571", "11L", ""}},
       10,
       0,
       0,
       1,
       {5, 0, 85332, 1194},
       {5, 0, 85332, 1194}},
      {"extra mode 6 passes over a toll road", {{"271", "2 3 1", ""}}, 10, 0, 6, 0, kClosed, kClosed},
      {"extra mode 6 takes the next class attribute",
       {{"271", "2 3 1", ""}, {"271", "2 5", ""}},
       10,
       0,
       6,
       0,
       {2, 0, 1551, 1551},
       {2, 0, 1551, 1551}},
      {"configuration 1 closes a road marked '2'",
       {{"271", "2 3       2", ""}, {"271", "2 5", ""}},
       1,
       0,
       0,
       0,
       kClosed,
       kClosed},
      {"configuration 1 keeps a minor road marked '2'",
       {{"271", "4 3       2", ""}},
       1,
       0,
       0,
       0,
       {2, 0, 85332, 2438},
       {2, 0, 85332, 2438}},
      {"a street of sub-class 'X' is passed over", {{"271", "3X3", ""}}, 10, 0, 0, 0, kClosed, kClosed},
      {"a speed class of '*' is passed over", {{"271", "2 *", ""}}, 10, 0, 0, 0, kClosed, kClosed},
      {"no class attribute", {{"221", "FIN\\17100\\2", ""}}, 10, 0, 0, 0, kClosed, kClosed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new request for each case keeps anything the callback wrote into it from reaching the next
    // one.
    RouteRequest request = RequestFor(c.config, c.mode);
    request.extraMode = c.extraMode;
    request.vehicleValue = c.vehicleValue;
    const FeatureTravelInfo info = Travel(c.texts, request);
    ExpectHalf(info.against, c.against, "against");
    ExpectHalf(info.along, c.along, "along");
  }
}

TEST(RouteRules, OnlyWantedHalvesAreWrittenAndTheWalkStopsWhenBothAreSettled) {
  RouteRequest request = RequestFor(10);
  FeatureTravelInfo info{};
  info.along.flags = PATHWERK_TRAVEL_WANTED;
  // The second attribute would give level 3 and cost 1551, so level 2 and cost 2438 show that the
  // walk kept the first.
  const auto list = ListOf({{"271", "2 3", ""}, {"371", "2 5", ""}});
  InterpretFeatureAttrs(list.get(), 0, &info, Word(request));
  // This half did not ask for a result and must read as closed.
  EXPECT_EQ(info.against.level, -1);
  EXPECT_EQ(info.along.level, 2);  // the first attribute settles it
  EXPECT_EQ(info.along.costA, 2438);
}

// The place attribute's hours give both halves their offset; the first one met while a
// direction is open (the engine's direction bit) gives the request its offset, once.
TEST(RouteRules, PlaceAttributeSetsTheRequestsTimeOffsetOnce) {
  RouteRequest request = RequestFor(10);
  FeatureTravelInfo info{};
  // Neither half carries flags here, so the offset reaches both halves but not the request.
  InterpretFeatureAttrs(ListOf({{"221", "FIN\\17100\\2", ""}, {"271", "2 3", ""}}).get(), 0, &info, Word(request));
  // The third part of the text counts hours and is stored times 60: 2 gives 120, and 5.5 below
  // gives 330.
  EXPECT_EQ(info.against.value, 120);
  EXPECT_EQ(info.along.value, 120);
  EXPECT_EQ(request.offsetKnown, 0);  // no direction open yet

  // Starting from a fresh record gives the 0 checked for against its meaning, since the first call
  // left 120 there.
  info = FeatureTravelInfo{};
  info.along.flags = 0x02;
  InterpretFeatureAttrs(ListOf({{"221+", "FIN\\17100\\5.5", ""}}).get(), 0, &info, Word(request));
  EXPECT_EQ(info.along.value, 330);
  EXPECT_EQ(info.against.value, 0);
  EXPECT_EQ(request.timeOffset, 330);
  EXPECT_EQ(request.offsetKnown, 1);

  // Three hours would be 180, but offsetKnown is already 1, so the request keeps 330.
  InterpretFeatureAttrs(ListOf({{"221", "FIN\\17100\\3", ""}}).get(), 0, &info, Word(request));
  EXPECT_EQ(request.timeOffset, 330);
}

// ---- Restrictions ----------------------------------------------------------------------

struct Listed {
  int kind;
  uint32_t number;
  uint32_t flags;
  // Compares all three fields, which lets whole vectors of entries be checked with one EXPECT_EQ.
  bool operator==(const Listed&) const = default;
};

// Copies the first count entries in list order, so the comparisons check the order of the
// restrictions too. Slots beyond count are ignored, and a count of 0 gives an empty vector.
std::vector<Listed> Entries(const RestrictionEntry* list, int32_t count) {
  std::vector<Listed> out;
  for (int32_t i = 0; i < count; ++i) out.push_back({list[i].kind, list[i].identifier, list[i].flags});
  return out;
}

// GoogleTest finds this overload through the argument's namespace and prints the three numbers
// when a comparison fails, instead of raw bytes.
void PrintTo(const Listed& l, std::ostream* os) { *os << "{" << l.kind << ", " << l.number << ", " << l.flags << "}"; }

// GoogleTest makes a new fixture object for each test, so each has its own parser and withParser_
// starts as true.
class RouteRestrictions : public ::testing::Test {
 protected:
  void SetUp() override {
    const int32_t words[2] = {4, 0};
    parser_ = RulParserCreate(words);
    // A fatal failure in SetUp keeps the test body from running without a parser.
    ASSERT_NE(parser_, nullptr);
  }
  void TearDown() override { RulParserDestroy(parser_); }

  // The request comes by value, so adding the parser changes only this copy. Anything the callback
  // writes into the request is lost to the caller too.
  SegmentRestrictions Restrict(const std::vector<Text>& texts, RouteRequest request) {
    if (request.parser == nullptr && withParser_) request.parser = parser_;
    SegmentRestrictions out{};
    // These bits do not overlap 0x30, so a time flag found there afterwards was set by the
    // callback.
    out.flags = 0x04 | 0x08;
    out.againstCount = out.alongCount = 5;  // stale counts that the callback must clear
    InterpretRestrictionAttrs(ListOf(texts).get(), 0, &out, Word(request));
    return out;
  }

  RulParser* parser_ = nullptr;
  // Cleared by a test that wants the callback to run with no parser. It must be set before
  // Restrict is called.
  bool withParser_ = true;
};

constexpr uint32_t kUnconditional = 0x02;  // the entry's time bit: no rule was evaluated

// A restriction carries its number in the condition column, and a 25B text names the restriction
// it limits by that number. With 'A' the restriction applies when the vehicle condition matches:
// 7\A V(10) keeps number 7 for configuration 10 and removes it for 12. Marking that condition '+'
// removes it from along only, and against still lists {2, 7, 0}.
TEST_F(RouteRestrictions, WhatEachDirectionLists) {
  // 50 characters with the meaningful ones in front; the condition below has 250 and starts with
  // the number. The case using them shows that such padding does not disturb the reading of ' PB0'
  // and 9.
  const std::string fullValue = " PB0" + std::string(46, 'x');
  const std::string fullCondition = "9" + std::string(249, ' ');
  struct Case {
    const char* what;
    std::vector<Text> texts;
    int32_t config, mode, noBlocks;
    // The time bit can depend on the other texts of the list: ' PB0' by itself is listed with
    // kUnconditional, but next to ' PB2' it is listed with 0.
    std::vector<Listed> against, along;
  } const cases[] = {
      {"an unconditional set is listed without the rule library",
       {{"27B", " PB0", "5"}, {"24B", " G ", "6"}, {"25B", "", "5\\A V(3)"}},
       10,
       0,
       0,
       {{2, 5, kUnconditional}, {1, 6, kUnconditional}},
       {{2, 5, kUnconditional}, {1, 6, kUnconditional}}},
      {"direction marks in characters 3 and 4",
       {{"27B+", " PE0", "5"}, {"27B1-", " RC0", "6"}},
       10,
       0,
       0,
       {{6, 6, kUnconditional}},
       {{4, 5, kUnconditional}}},
      {"request mode 1 lists nothing", {{"27B", " PB0", "5"}}, 10, 1, 0, {}, {}},
      {"a vehicle condition decides for the configured type",
       {{"27B", " PB1", "7"}, {"25B", "", "7\\A V(10)"}},
       10,
       0,
       0,
       {{2, 7, 0}},
       {{2, 7, 0}}},
      {"a vehicle condition lets another type through",
       {{"27B", " PB1", "7"}, {"25B", "", "7\\A V(10)"}},
       12,
       0,
       0,
       {},
       {}},
      {"a condition marked '+' decides along only",
       {{"27B", " PB1", "7"}, {"25B+", "", "7\\A V(10)"}},
       12,
       0,
       0,
       {{2, 7, 0}},
       {}},
      {"a time-conditioned pair disappears",
       {{"27B", " PB1", "7"}, {"25B", "", "7\\A T([(h22){h8}])"}},
       10,
       0,
       0,
       {},
       {}},
      {"a time condition starting with a backslash stays",
       {{"27B", " PB1", "7"}, {"25B", "", "\\7\\A T([(h22){h8}])"}},
       10,
       0,
       0,
       {{2, 7, 0}},
       {{2, 7, 0}}},
      {"the default configuration lists blocks only",
       {{"27B", " PB0", "5"}, {"24B", " B0", "6"}},
       15,
       0,
       0,
       {{1, 6, kUnconditional}},
       {{1, 6, kUnconditional}}},
      {"without blocks and gates",
       {{"24B", " B0", "6"}, {"24B", " E0", "7"}, {"24B", " G0", "8"}},
       1,
       0,
       1,
       {{1, 8, kUnconditional}},
       {{1, 8, kUnconditional}}},
      {"without blocks and gates, a prohibition ending at a block goes",
       {{"27B", " PB0B", "5"}, {"27B", " PB0 ", "6"}},
       10,
       0,
       1,
       {{2, 6, kUnconditional}},
       {{2, 6, kUnconditional}}},
      {"configuration 1 drops restrictions marked '2'",
       {{"27B", " PB2", "5"}, {"27B", " PB0", "6"}},
       1,
       0,
       0,
       {{2, 6, 0}},
       {{2, 6, 0}}},
      {"configuration 1 lists restrictions marked '4' unconditionally",
       {{"27B", " PB4", "5"}},
       1,
       0,
       0,
       {{2, 5, kUnconditional}},
       {{2, 5, kUnconditional}}},
      {"texts at their full lengths", {{"27B1+", fullValue, fullCondition}}, 10, 0, 0, {}, {{2, 9, kUnconditional}}},
      {"a malformed coupling mark leaves the feature without restrictions",
       {{"27B", " PB1", "3"}, {"25B", "", "3\\A V(3)\\:CP/0,1]"}},
       10,
       0,
       0,
       {},
       {}},
      {"pieces of a condition are joined",
       {{"27B", " PB1", "3"}, {"25B", "", "3\\A \\:CP/[0,1]"}, {"25B", "", "V(10)\\:CP/[1,0]"}},
       10,
       0,
       0,
       {{2, 3, 0}},
       {{2, 3, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RouteRequest request = RequestFor(c.config, c.mode);
    request.noBlocks = c.noBlocks;
    const SegmentRestrictions out = Restrict(c.texts, request);
    EXPECT_EQ(Entries(out.against, out.againstCount), c.against);
    EXPECT_EQ(Entries(out.along, out.alongCount), c.along);
  }
}

// The rule library refuses a query of more than 30 configuration values (-501): neither
// direction gets a restriction, nor the time flag.
TEST_F(RouteRestrictions, ARefusedEvaluationLeavesTheDirectionsEmpty) {
  RouteRequest request = RequestFor(10);
  // Only the count is raised, and nothing is written past the first value. Since that value is 10,
  // V(10) would be met, so the empty lists come from the refusal and not from the condition.
  request.configCount = kRouteConfigCapacity + 1;
  const SegmentRestrictions out = Restrict({{"27B", " PB1", "3"}, {"25B", "", "3\\A V(10)"}}, request);
  EXPECT_EQ(out.againstCount, 0);
  EXPECT_EQ(out.alongCount, 0);
  EXPECT_EQ(out.flags & 0x30, 0u);
}

TEST_F(RouteRestrictions, WithoutAParserConditionalRestrictionsAreListedUnconditionally) {
  withParser_ = false;
  // V(12) does not match configuration 10, so with a parser this restriction would be dropped.
  // Listing it shows that its condition was not evaluated.
  const SegmentRestrictions out = Restrict({{"27B", " PB1", "7"}, {"25B", "", "7\\A V(12)"}}, RequestFor(10));
  EXPECT_EQ(Entries(out.along, out.alongCount), (std::vector<Listed>{{2, 7, kUnconditional}}));
}

// The rule library decides at most 20 restrictions a call: 25 are decided in two batches
// and every one is listed or not by its own condition.
TEST_F(RouteRestrictions, MoreConditionalRestrictionsThanOneCallDecidesAreAllDecided) {
  std::vector<Text> texts;
  std::vector<Listed> expected;
  for (int n = 1; n <= 25; ++n) {
    texts.push_back({"27B", " PB1", std::to_string(n)});
    // Odd numbers get V(10), which matches the request, and even ones V(11), which does not, so 13
    // of the 25 remain. Numbers 21, 23 and 25 come after the first 20 and would be missing if the
    // second batch were not decided.
    texts.push_back({"25B", "", std::to_string(n) + (n % 2 ? "\\A V(10)" : "\\A V(11)")});
    if (n % 2) expected.push_back({2, static_cast<uint32_t>(n), 0});
  }
  const SegmentRestrictions out = Restrict(texts, RequestFor(10));
  EXPECT_EQ(Entries(out.against, out.againstCount), expected);
  EXPECT_EQ(Entries(out.along, out.alongCount), expected);
}

// A condition without a direction mark decides the restriction the same way in both
// directions: each direction is decided on the list as gathered.
TEST_F(RouteRestrictions, AConditionWithoutAMarkDecidesBothDirectionsAlike) {
  // Both conditions are met for configuration 10. With 'A' that lists the restriction, with 'N' it
  // removes it.
  for (const char* rule : {"4\\A V(10)", "4\\N V(10)"}) {
    SCOPED_TRACE(rule);
    const SegmentRestrictions out = Restrict({{"27B", " PE1", "4"}, {"25B", "", rule}}, RequestFor(10));
    EXPECT_EQ(Entries(out.against, out.againstCount), Entries(out.along, out.alongCount));
    // Index 2 is the letter after the digit and the backslash. Comparing the directions alone
    // would also pass if both were wrong in the same way, so the count is checked as well.
    EXPECT_EQ(out.alongCount, rule[2] == 'A' ? 1 : 0);
  }
}

TEST(RouteRestrictionRecords, ListsKeepEightyEntries) {
  std::vector<RulAttr> list;
  std::vector<std::string> numbers;
  // All strings are made before the first c_str() is taken. Growing the vector later could move
  // them and leave the records with dangling pointers.
  for (int n = 0; n < 81; ++n) numbers.push_back(std::to_string(n));
  for (const std::string& n : numbers)
    list.push_back(RulAttr{"27B", " PB0", n.c_str(), 3, 4, static_cast<int32_t>(n.size())});
  SegmentRestrictions out{};
  RecordRestrictions(list.data(), 81, 10, 0, true, true, false, true, &out);
  EXPECT_EQ(out.againstCount, 80);
  EXPECT_EQ(out.alongCount, 80);
  // Index 79 holding number 79 shows that the list keeps the first 80 and drops the last one,
  // number 80.
  EXPECT_EQ(out.along[79].identifier, 79u);
}

TEST(RouteRules, CostFiguresAndCostModelsFollowTheRequest) {
  const CostModel* const leftDearer = &kCostModelLeftTurnsDearer;
  const CostModel* const rightDearer = &kCostModelRightTurnsDearer;
  // Mode 2 takes the free model even when mirrored is 1; in the other rows mirrored decides which
  // turns are dearer. Configuration 15 replaces mode 2's figure of 2438 by 42666.
  const struct {
    int32_t mode, config, mirrored, figure;
    const CostModel* model;
  } cases[] = {
      {0, 10, 0, 1138, leftDearer}, {2, 10, 1, 2438, &kCostModelFree}, {3, 10, 1, 1551, rightDearer},
      {4, 1, 0, 1551, leftDearer},  {5, 10, 0, 898, leftDearer},       {2, 15, 0, 42666, &kCostModelFree},
  };
  for (const auto& c : cases) {
    RouteRequest request = RequestFor(c.config, c.mode);
    request.mirroredCost = c.mirrored;
    EXPECT_EQ(CostFigureFor(request), c.figure) << c.mode << " " << c.config;
    // Compares addresses: CostModelFor must return one of the shared models, not an equal copy.
    EXPECT_EQ(&CostModelFor(request), c.model) << c.mode << " " << c.mirrored;
  }
  // Sector 4 is a left turn of 90 degrees, 12 a right one.
  EXPECT_GT(kCostModelLeftTurnsDearer.turn[4], kCostModelLeftTurnsDearer.turn[12]);
  // The same two sectors in the opposite order, so the two tables cannot be swapped unnoticed.
  EXPECT_LT(kCostModelRightTurnsDearer.turn[4], kCostModelRightTurnsDearer.turn[12]);
  EXPECT_EQ(kCostModelRightTurnsDearer.turn[8], 240000);
  EXPECT_EQ(kCostModelLeftTurnsDearer.turn[1], 2000);
  EXPECT_EQ(kCostModelRightTurnsDearer.turn[1], 1000);
}

TEST(RouteRules, AddSecondsToTimeCarriesOnce) {
  DepartureTime start;
  start.hours = 23;
  start.minutes = 59;
  start.seconds = 30;
  start.dayOfMonth = 31;
  start.dayOfWeek = 6;
  start.dayOfYear = 364;
  start.daylight = 1;
  RulBrokenTime t;
  // 30 + 45 is 75 seconds, which leaves 15 and carries one minute; minute 59 then rolls over to 0,
  // and so does hour 23. Day, weekday and day of year each go up by one without wrapping, hence
  // 32, 7 and 365. The daylight value 1 becomes -1.
  AddSecondsToTime(start, 45, &t);
  EXPECT_EQ(std::vector<int32_t>({t.second, t.minute, t.hour, t.day, t.weekday, t.yearDay, t.daylight}),
            std::vector<int32_t>({15, 0, 0, 32, 7, 365, -1}));
  AddSecondsToTime(DepartureTime{}, 200, &t);  // one carry only: the rule library carries the rest
  // 200 - 60 = 140, with a single minute added.
  EXPECT_EQ(t.second, 140);
  EXPECT_EQ(t.minute, 1);
}

}  // namespace
