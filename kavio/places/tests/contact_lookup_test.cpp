#include "places/contact_lookup.h"

#include <gtest/gtest.h>

namespace {

struct PlaceCase {
  kavio::ContactAddressText contact;
  const char16_t* text;
};

TEST(ContactLookup, FoundPlaceTextJoinsOnlyTheFieldsPresent) {
  const PlaceCase cases[] = {
      {{u"Anna", u"1201 Leppakatu", u"Lehtola", u"", u"17100", u""}, u"1201 Leppakatu!Lehtola, 17100!!"},
      {{u"Anna", u"123 N Main St", u"San Pedro", u"CA", u"90731", u""}, u"123 N Main St!San Pedro, CA 90731!!"},
      // Only a name and a postal code: the name stands for the street.
      {{u"Anna", u"", u"", u"", u"17100", u""}, u"Anna!17100!!"},
      {{u"Anna", u"", u"", u"CA", u"", u""}, u"Anna!CA !!"},
  };
  for (const PlaceCase& c : cases)
    EXPECT_EQ(kavio::ContactPlaceText(c.contact), CString(c.text)) << CString(c.text).ToUtf8();
}

TEST(ContactLookup, PickerStreetTextPutsTheDirectionBehindTheType) {
  EXPECT_EQ(kavio::PickerStreetText(u"MAIN", u"ST", u"N"), CString(u"MAIN ST, N"));
  EXPECT_EQ(kavio::PickerStreetText(u"MAIN", u"ST", u""), CString(u"MAIN ST"));
  // The direction follows only a street type; the typed name alone still begins "BROADWAY, N".
  EXPECT_EQ(kavio::PickerStreetText(u"LEPPAKATU", u"", u"N"), CString(u"LEPPAKATU"));
}

}  // namespace
