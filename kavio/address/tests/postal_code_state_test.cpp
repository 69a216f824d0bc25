// The state or province of a postal code: US ZIP ranges, Canadian first letters.
#include <gtest/gtest.h>

#include "address/region_selector.h"

namespace {

TEST(StateOfPostalCode, UsAndCanadianCodes) {
  struct Case {
    int country;
    const char16_t* code;
    const char16_t* state;
  } cases[] = {
      // Each range holds its first bound and not its second.
      {0, u"35000", u"AL"},
      {0, u"36999", u"AL"},
      {0, u"37000", u"TN"},
      // Ranges split around the capital, tried in their order.
      {0, u"20150", u"VA"},
      {0, u"20050", u"DC"},
      {0, u"20650", u"MD"},
      {0, u"99999", u"AK"},
      {0, u"00500", u""},
      {0, u"96900", u""},
      {0, u"100000", u""},
      {0, u"90210-1234", u"CA"},
      {0, u"123456789012345678901234567890", u""},
      // 2^32 + 35000: read into 32 bits it would wrap into the first range.
      {0, u"4295002296", u""},
      {0, u"CALIFORNIA", u""},
      {0, u"", u""},
      // Every country but Canada reads US codes.
      {5, u"10115", u"NY"},
      {1, u"T2P 1J9", u"AB"},
      {1, u"L4C", u"ON"},
      {1, u"G1R", u"QC"},
      {1, u"X0A", u"NU"},
      {1, u"X0D", u"NT"},
      {1, u"X1A", u"NT"},
      {1, u"X0", u""},
      {1, u"K1A 0C9", u"QC"},
      {1, u"K1A 1A1", u"ON"},
      {1, u"K1A", u""},
      {1, u"K2P", u"ON"},
      {1, u"K2", u""},
      {1, u"Z", u""},
      {1, u"90210", u""},
      {1, u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CRegionSelector::StateOfPostalCode(c.country, CString(c.code)), CString(c.state))
        << c.country << " " << CString(c.code).ToUtf8();
  }
}

}  // namespace
