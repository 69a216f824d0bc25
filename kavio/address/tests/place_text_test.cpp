// The place attribute's text operations: city fields and region, the postal code, display texts.
#include <gtest/gtest.h>

#include <string>

#include "address/place_text.h"

namespace {

// Four texts and an optional fifth as "a|b|c|d(|e)" in UTF-8, so a failure reads at a glance.
std::string Joined(const CString texts[kCityFieldCount], const CString* last = nullptr) {
  std::string joined = texts[0].ToUtf8();
  // Empty fields still get their separator, so a value that lands in the wrong field shows up as a
  // shifted bar.
  for (int i = 1; i < kCityFieldCount; ++i) joined += "|" + texts[i].ToUtf8();
  if (last) joined += "|" + last->ToUtf8();
  return joined;
}

// The first four backslashes end the city fields, and the region takes all that follows, further
// backslashes included: "Uusimaa\Extra" stays in one piece. A text without a backslash can fill
// the first field, as "Lehtola" does, but "Oulu" leaves all five results empty. The input is
// 8-bit, so the byte E4 comes back as the letter a with diaeresis.
TEST(PlaceText, SplitsCityFieldsAndRegion) {
  struct Case {
    const char* text;
    const char* fieldsAndRegion;
  } cases[] = {
      {"Lehtola\\\\\\\\Etel\xE4-Suomi", "Lehtola||||Etelä-Suomi"},
      {"Ala\\Yla\\Keski\\Ita\\Uusimaa\\Extra", "Ala|Yla|Keski|Ita|Uusimaa\\Extra"},
      {"Lehtola", "Lehtola||||"},
      {"Lehtola\\Koski", "Lehtola|Koski|||"},
      {"Oulu", "||||"},
      {"", "||||"},
      {"\\\\\\\\", "||||"},
  };
  for (const Case& c : cases) {
    // Filled beforehand, as a caller looping over roads leaves them.
    CString fields[kCityFieldCount] = {u"OLD", u"OLD", u"OLD", u"OLD"};
    CString region = u"OLD";
    SplitBackslashFields(c.text, fields, region);
    EXPECT_EQ(Joined(fields, &region), c.fieldsAndRegion) << c.text;
  }
}

// The field ends at the next backslash or at the end of the text, so "USA\90731" gives 90731.
// "A\123" gives an empty result although a backslash is present.
TEST(PlaceText, SecondBackslashFieldIsTheZip) {
  struct Case {
    const char* value;
    const char* zip;
  } cases[] = {
      {"FIN\\17100\\2", "17100"}, {"USA\\90731", "90731"}, {"FIN\\\\2", ""}, {"A\\123", ""}, {"FINLAND", ""}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtractSecondBackslashField(c.value).ToUtf8(), c.zip) << c.value;
}

// Names are trimmed and upper-cased, and the region follows after a comma. By postal code, the zip
// is cut at its backslash and put in front: " koski " with "17120\2" reads "17120 KOSKI, UUSIMAA".
// A field of blanks counts as empty, which is why the fourth field survives beside " " but not
// beside "B".
TEST(PlaceText, DisplayTextsByCityAndByPostalCode) {
  struct Case {
    const char* what;
    CString fields[kCityFieldCount];
    CString region, zip;
    BOOL byPostalCode;
    const char* texts;
  } cases[] = {
      {"by city", {u"Lehtola", u"", u"", u""}, u"Etel\u00E4-Suomi", u"17100", FALSE, "LEHTOLA, ETELÄ-SUOMI|||"},
      {"by postal code", {u" koski ", u"", u"", u""}, u"Uusimaa", u"17120\\2", TRUE, "17120 KOSKI, UUSIMAA|||"},
      {"fourth dropped beside another", {u"", u"B", u"", u"D"}, u"R", u"", FALSE, "|B, R||"},
      {"fourth kept alone", {u"", u" ", u"", u"D"}, u"R", u"", FALSE, "|||D, R"},
      {"no region, no zip", {u"A", u"", u"", u""}, u"", u"", TRUE, "A|||"},
  };
  for (const Case& c : cases) {
    // The old texts must vanish, since a result without a city has to leave its place empty.
    CString out[kCityFieldCount] = {u"OLD", u"OLD", u"OLD", u"OLD"};
    FormatCityNames(c.fields, c.region, c.zip, c.byPostalCode, out);
    EXPECT_EQ(Joined(out), c.texts) << c.what;
  }
}

// Both the city and the code must fit: LONG BEACH keeps its name with 90731. The part after the
// hyphen of a long code does not matter, and a state after the backslash is kept, so "LOS
// ANGELES\CA" becomes "SAN PEDRO\CA".
TEST(PlaceText, LosAngelesHarbourCodesReadSanPedro) {
  struct Case {
    const char16_t* city;
    const char16_t* zip;
    const char* result;
  } cases[] = {
      {u"LOS ANGELES", u"90732", "SAN PEDRO"}, {u"LOS ANGELES\\CA", u"90731-1234", "SAN PEDRO\\CA"},
      {u"Los Angeles", u"90734", "SAN PEDRO"}, {u"LOS ANGELES", u"90735", "LOS ANGELES"},
      {u"LONG BEACH", u"90731", "LONG BEACH"},
  };
  for (const Case& c : cases) {
    CString city = c.city;
    ApplyCityZipAlias(city, c.zip);
    EXPECT_EQ(city.ToUtf8(), c.result) << CString(c.city).ToUtf8() << " " << CString(c.zip).ToUtf8();
  }
}

// Manhattan is looked for in all four places and case is ignored, so "manhattan" in the last place
// still keeps NEW YORK in the first. A removed name leaves a gap, and the other names do not move
// up.
TEST(PlaceText, NewYorkOnlyBesideManhattan) {
  struct Case {
    const char* what;
    CString names[kCityFieldCount];
    const char* namesAfter;
  } cases[] = {
      {"alone with another city", {u"New York", u"BROOKLYN", u"", u"NEW YORK"}, "|BROOKLYN||"},
      {"beside Manhattan", {u"NEW YORK", u"MANHATTAN", u"", u""}, "NEW YORK|MANHATTAN||"},
      {"Manhattan after it", {u"NEW YORK", u"", u"", u"manhattan"}, "NEW YORK|||manhattan"},
      {"no New York", {u"BROOKLYN", u"", u"", u""}, "BROOKLYN|||"},
  };
  for (const Case& c : cases) {
    CString names[kCityFieldCount], texts[kCityFieldCount];
    for (int i = 0; i < kCityFieldCount; ++i) {
      names[i] = c.names[i];
      // A text exists exactly where a name does, so after the call both arrays must be empty at
      // the same places.
      texts[i] = names[i].IsEmpty() ? CString() : names[i] + u", NY";
    }
    DropNewYorkWithoutManhattan(names, texts);
    EXPECT_EQ(Joined(names), c.namesAfter) << c.what;
    for (int i = 0; i < kCityFieldCount; ++i) EXPECT_EQ(texts[i].IsEmpty(), names[i].IsEmpty()) << c.what << i;
  }
}

// The name is trimmed but keeps its case, unlike the texts FormatCityNames makes, and the other
// three places are cleared.
TEST(PlaceText, SingleCityNameReplacesAllTexts) {
  CString texts[kCityFieldCount] = {u"A", u"B", u"C", u"D"};
  SetSingleCityName("  Lehtola\xE4 ", texts);
  EXPECT_EQ(Joined(texts), "Lehtolaä|||");
}

}  // namespace
