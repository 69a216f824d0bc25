// The builder's rules that need no map: turns by angle, names, transitions.
#include <gtest/gtest.h>

#include "navigation/directions_builder.h"

namespace {

// Table tests for the static rules of CDirectionsBuilder, which take plain values, so no program
// or map is started. Each row pairs an input with its expected result. For turns, a positive
// difference to - from gives a negative class: from 6.0 to 0.2 the difference is -5.8, which wraps
// to about 0.48 and so gives -1.
TEST(ClassifyTurn, BoundsOnBothSides) {
  struct Case {
    double from, to;
    int turn;
  } const cases[] = {
      {0, 0.174, 0},
      {0, 0.175, -1},
      {0, 0.872, -1},
      {0, 0.873, -2},
      {0, 2.879, -2},
      {0, 2.88, -3},
      {0, 3.14, -3},
      {0, -0.174, 0},
      {0, -0.175, 1},
      {0, -0.872, 1},
      {0, -0.873, 2},
      {0, -2.879, 2},
      {0, -2.88, 3},
      {0, -3.14, 3},
      // Differences across north wrap into the half turn either side.
      {6.0, 0.2, -1},
      {0.2, 6.0, 1},
      {3.0, 6.2, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CDirectionsBuilder::ClassifyTurn(c.from, c.to), c.turn) << c.from << " -> " << c.to;
}

// A backslash separates the parts. When the first parts differ, two shared parts are needed,
// compared without regard to case; one, as in the I-75 row, is not enough.
TEST(NamesMatch, FirstPartOrTwoSharedParts) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    BOOL match;
  } const cases[] = {
      {u"MAIN ST", u"MAIN ST", TRUE},  {u"MAIN ST", u"main st", FALSE},  // the first parts compare exactly
      {u"A\\B", u"A\\C", TRUE},        {u"X\\I-75\\US-23", u"Y\\i-75\\us-23", TRUE},
      {u"X\\I-75", u"Y\\I-75", FALSE}, {u"", u"", TRUE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CDirectionsBuilder::NamesMatch(CString(c.a), CString(c.b)), c.match)
        << CString(c.a).ToUtf8() << " / " << CString(c.b).ToUtf8();
}

TEST(OrderHighwayName, InterstateThenUsRouteFirst) {
  struct Case {
    const char16_t* name;
    const char16_t* ordered;
    int changed;
  } const cases[] = {
      {u"SR 58\\US-23\\I-75", u"I-75\\US-23\\SR 58", 1},
      {u"KING ST\\US 23", u"US 23\\KING ST", 1},
      {u"OLD RD\\I_5\\NEW RD", u"I_5\\OLD RD\\NEW RD", 1},
      {u"SR 58\\I75", u"I75\\SR 58", 1},
      {u"I-75\\US-23", u"I-75\\US-23", 0},
      {u"US 1\\I-9", u"US 1\\I-9", 0},
      {u"MAIN ST\\LINDEN", u"MAIN ST\\LINDEN", 0},
  };
  for (const Case& c : cases) {
    // OrderHighwayName rewrites its argument, so the failure message goes back to c.name.
    CString name(c.name);
    EXPECT_EQ(CDirectionsBuilder::OrderHighwayName(name), c.changed) << CString(c.name).ToUtf8();
    EXPECT_EQ(name, CString(c.ordered));
  }
}

// From kind 1, kinds 3 and 8 share code 103; kind 0 on either side gives 110.
TEST(Transition, TableOfRoadKinds) {
  struct Case {
    int from, to, code;
  } const cases[] = {
      {1, 1, 101}, {1, 9, 102}, {1, 3, 103}, {1, 8, 103}, {1, 0, 110}, {9, 1, 104}, {9, 9, 106},
      {9, 2, 105}, {3, 1, 109}, {8, 9, 108}, {2, 3, 107}, {0, 3, 110}, {0, 0, 110},
  };
  for (const Case& c : cases) EXPECT_EQ(CDirectionsBuilder::Transition(c.from, c.to), c.code) << c.from << c.to;
}

}  // namespace
