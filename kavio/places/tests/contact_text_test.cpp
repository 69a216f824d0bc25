// The texts a kept contact is made of: a name taken apart, a found place's label read into
// its fields, and the position text with its home and work parts.
#include <gtest/gtest.h>

#include "places/contact_position.h"
#include "places/contact_store.h"

namespace {

std::string Utf8(const CString& text) { return text.ToUtf8(); }

}  // namespace

TEST(ContactName, SplitsIntoFirstMiddleLastAndDisplayName) {
  const struct {
    const char16_t *name, *first, *middle, *last, *fileAs;
  } cases[] = {
      {u"Smith, John Paul", u"John", u"Paul", u"Smith", u"Smith, John"},
      {u"john paul smith", u"John", u"Paul", u"Smith", u"Smith, John"},
      {u"JOHN SMITH", u"JOHN", u"", u"SMITH", u"SMITH, JOHN"},
      // Several middle words stay together; runs of blanks are no words.
      {u"  john  van der  smith ", u"John", u"Van der", u"Smith", u"Smith, John"},
      {u"john   smith", u"John", u"", u"Smith", u"Smith, John"},
      {u"Smith,John", u"John", u"", u"Smith", u"Smith, John"},
      {u" smith ,  john  paul ", u"John", u"Paul", u"Smith", u"Smith, John"},
      {u"\u00e5ke str\u00f6m", u"\u00c5ke", u"", u"Str\u00f6m", u"Str\u00f6m, \u00c5ke"},
      // One word: the first name, the display name as typed.
      {u"madonna", u"Madonna", u"", u"", u"madonna"},
      {u" madonna ", u"Madonna", u"", u"", u"madonna"},
      // A comma with nothing on one side names only the other side.
      {u"Smith,", u"", u"", u"Smith", u"Smith"},
      {u", John", u"John", u"", u"", u"John"},
      {u"", u"", u"", u"", u""},
      {u"   ", u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    const CContactStore::NameParts parts = CContactStore::SplitName(c.name);
    EXPECT_EQ(Utf8(parts.first), Utf8(c.first));
    EXPECT_EQ(Utf8(parts.middle), Utf8(c.middle));
    EXPECT_EQ(Utf8(parts.last), Utf8(c.last));
    EXPECT_EQ(Utf8(parts.fileAs), Utf8(c.fileAs));
  }
}

TEST(ContactLabel, ReadsTheFieldsAndThePoint) {
  const struct {
    const char16_t *label, *street, *city, *state, *postalCode, *house;
    int32_t y, x;
  } cases[] = {
      // An address search's place.
      {u"N!!LEPP\u00c4KATU!LEHTOLA, ETEL\u00c4-SUOMI 17100!1201!8000, -3000", u"LEPP\u00c4KATU", u"LEHTOLA",
       u"ETEL\u00c4-SUOMI", u"17100", u"1201", 8000, -3000},
      // A contact's place: no house number field, a ZIP+4.
      {u"N!!123 N MAIN ST!SAN PEDRO, CA 90731-1234!!-45, 67", u"123 N MAIN ST", u"SAN PEDRO", u"CA", u"90731-1234", u"",
       -45, 67},
      // A place without a state writes "city, code".
      {u"N!!KATU 5!LEHTOLA, 17100!!1, 2", u"KATU 5", u"LEHTOLA", u"", u"17100", u"", 1, 2},
      {u"N!!KATU!, CA !!1, 2", u"KATU", u"", u"CA", u"", u"", 1, 2},
      // No point text, or one that names no place in the world: the point 0, 0.
      {u"N!!PIHATIE!LEHTOLA!12!", u"PIHATIE", u"LEHTOLA", u"", u"", u"12", 0, 0},
      {u"N!!PIHATIE!LEHTOLA!12!99999999999999999999, 5", u"PIHATIE", u"LEHTOLA", u"", u"", u"12", 0, 0},
      {u"N!!PIHATIE!LEHTOLA!12!67108865, 0", u"PIHATIE", u"LEHTOLA", u"", u"", u"12", 0, 0},
      {u"N!!PIHATIE!LEHTOLA!12!north, east", u"PIHATIE", u"LEHTOLA", u"", u"", u"12", 0, 0},
      // Labels cut short.
      {u"N!!A!B", u"A", u"B", u"", u"", u"", 0, 0},
      {u"N!", u"", u"", u"", u"", u"", 0, 0},
      {u"", u"", u"", u"", u"", u"", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.label));
    CContactStore store;
    store.ParseLabel(c.label);
    EXPECT_EQ(Utf8(store.street), Utf8(c.street));
    EXPECT_EQ(Utf8(store.city), Utf8(c.city));
    EXPECT_EQ(Utf8(store.state), Utf8(c.state));
    EXPECT_EQ(Utf8(store.postalCode), Utf8(c.postalCode));
    EXPECT_EQ(Utf8(store.house), Utf8(c.house));
    EXPECT_EQ(store.y, c.y);
    EXPECT_EQ(store.x, c.x);
  }
}

TEST(PositionText, UpdateReplacesOnlyItsOwnPart) {
  const struct {
    const char16_t* current;
    char16_t part;
    int32_t y, x;
    const char16_t* updated;
  } cases[] = {
      {u"W1,2;H3,4", kavio::kHomePart, 5, 6, u"W1,2;H5,6"},
      {u"W1,2;H3,4", kavio::kWorkPart, -5, 6, u"W-5,6;H3,4"},
      {u"", kavio::kHomePart, 45484900, 19014177, u";H45484900,19014177"},
      {u"", kavio::kWorkPart, 1, 2, u"W1,2;"},
      // Text without the separator holds neither part.
      {u"H3,4", kavio::kWorkPart, 1, 2, u"W1,2;"},
      {u";H3,4", kavio::kWorkPart, 1, 2, u"W1,2;H3,4"},
      {u"W1,2;", kavio::kHomePart, 3, 4, u"W1,2;H3,4"},
      // Only the first separator splits.
      {u"W1,2;H3,4;x", kavio::kWorkPart, 7, 8, u"W7,8;H3,4;x"},
      {u"W1,2;H3,4", kavio::kHomePart, INT32_MIN, INT32_MAX, u"W1,2;H-2147483648,2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.current));
    EXPECT_EQ(Utf8(kavio::UpdatePositionText(c.current, c.part, c.y, c.x)), Utf8(c.updated));
  }
}

TEST(PositionText, SplitGivesBothPartsOrNeither) {
  const struct {
    const char16_t *text, *work, *home;
  } cases[] = {
      {u"W1,2;H3,4", u"W1,2", u"H3,4"},
      {u";H3,4", u"", u"H3,4"},
      {u"W1,2;", u"W1,2", u""},
      {u"W1,2", u"", u""},
      {u"", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    const kavio::PositionParts parts = kavio::SplitPositionText(c.text);
    EXPECT_EQ(Utf8(parts.work), Utf8(c.work));
    EXPECT_EQ(Utf8(parts.home), Utf8(c.home));
  }
}

TEST(PositionText, ReadsAPartOnlyWhenItIsAPointInTheWorld) {
  const struct {
    const char16_t* part;
    char16_t kind;
    bool read;
    int32_t y, x;
  } cases[] = {
      {u"H45484900,19014177", kavio::kHomePart, true, 45484900, 19014177},
      {u"W-1,-2", kavio::kWorkPart, true, -1, -2},
      // The world's edges are in it, one unit past them is not.
      {u"H67108864,-134217728", kavio::kHomePart, true, 67108864, -134217728},
      {u"H67108865,0", kavio::kHomePart, false, 0, 0},
      {u"H0,134217729", kavio::kHomePart, false, 0, 0},
      {u"H-99999999999999999999999999,0", kavio::kHomePart, false, 0, 0},
      {u"H1,2", kavio::kWorkPart, false, 0, 0},
      {u"", kavio::kHomePart, false, 0, 0},
      {u"H", kavio::kHomePart, false, 0, 0},
      {u"H12", kavio::kHomePart, false, 0, 0},
      {u"H,2", kavio::kHomePart, false, 0, 0},
      {u"H1,", kavio::kHomePart, false, 0, 0},
      {u"H-,2", kavio::kHomePart, false, 0, 0},
      {u"H1,2x", kavio::kHomePart, false, 0, 0},
      // Blanks around the numbers, as a hand-edited card may have them, are read like point text.
      {u"H 1, 2", kavio::kHomePart, true, 1, 2},
      {u"H1,2,3", kavio::kHomePart, false, 0, 0},
      {u"h1,2", kavio::kHomePart, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.part));
    BinPoint point{0, 0};
    EXPECT_EQ(kavio::ReadPositionPart(c.part, c.kind, point) == TRUE, c.read);
    if (!c.read) continue;
    EXPECT_EQ(point.y, c.y);
    EXPECT_EQ(point.x, c.x);
  }
}
