// The country and region tables: their sizes and ends, the region code of a row, and indexes
// from outside the tables.
#include <climits>

#include <gtest/gtest.h>

#include "address/country_tables.h"
#include "address/region_selector.h"

namespace {

// The tests compare the country table with literal expectations, then check the functions that
// turn a country and row index into a region code, a menu title or a display text. These lookups
// share one rule for bad indexes: the country is settled first, then the row is checked against
// that country's row count, and whatever is out of range becomes 0. The last test fills a region
// selector from the same table and checks that it refers to the table's rows instead of copying
// them.
TEST(CountryTables, CountriesInOrderWithTheirRowCountsAndEnds) {
  struct Case {
    int index;
    const char16_t* code;
    const char16_t* name;
    const char16_t* family;
    size_t rows;
    const char16_t* firstRow;
    const char16_t* lastRow;
  } cases[] = {
      {0, u"USA", u"USA", u"USA", 51, u"AL-Alabama", u"WY-Wyoming"},
      {1, u"CAN", u"Canada", u"Canada", 13, u"AB-Alberta", u"YT-Yukon"},
      {2, u"AUT", u"Austria", u"Europe", 9, u"AUT_Burgenland", u"AUT_Wien"},
      {3, u"BEL", u"Belgium", u"Europe", 3, u"BEL_Brussel Hoofdstedelijk Gewest", u"BEL_Vlaams Gewest"},
      {4, u"CHE", u"Switzerland", u"Europe", 28, u"CHE_Aargau", u"CHE_Z\u00FCrich"},
      {5, u"DEU", u"Germany", u"Europe", 16, u"DEU_Baden-W\u00FCrttemberg", u"DEU_Th\u00FCringen"},
      {6, u"DNK", u"Denmark", u"Europe", 15, u"DNK_\u00C5rhus Amt", u"DNK_Viborg Amt"},
      {7, u"ESP", u"Spain", u"Europe", 18, u"ESP_Andaluc\u00EDa", u"ESP_Regi\u00F3n de Murcia"},
      {8, u"FIN", u"Finland", u"Europe", 6, u"FIN_\u00C5land", u"FIN_Oulu"},
      {9, u"FRA", u"France", u"Europe", 23, u"FRA_Alsace", u"FRA_Rh\u00F4ne-Alpes"},
      {10, u"GBR", u"United Kingdom", u"Europe", 4, u"GBR_England", u"GBR_Wales"},
      {11, u"GRC", u"Greece", u"Europe", 6, u"GRC_Attiki", u"GRC_Thessalia"},
      {12, u"IRL", u"Republic of Ireland", u"Europe", 26, u"IRL_Carlow", u"IRL_Wicklow"},
      {13, u"ITA", u"Italy", u"Europe", 20, u"ITA_Abruzzo", u"ITA_Veneto"},
      {14, u"LUX", u"Luxembourg", u"Europe", 3, u"LUX_Diekirch", u"LUX_Luxembourg"},
      {15, u"NLD", u"The Netherlands", u"Europe", 12, u"NLD_Drenthe", u"NLD_Zuid-Holland"},
      {16, u"NOR", u"Norway", u"Europe", 19, u"NOR_Akershus", u"NOR_Vestfold"},
      {17, u"PRT", u"Portugal", u"Europe", 18, u"PRT_Aveiro", u"PRT_Viseu"},
      {18, u"SWE", u"Sweden", u"Europe", 21, u"SWE_Blekinge L\u00E4n", u"SWE_V\u00E4stra G\u00F6talands L\u00E4n"},
  };
  // Stops the test on a wrong size, because the loop indexes the table directly and a shorter one
  // would be read past its end.
  ASSERT_EQ(std::size(cases), CountryTable().size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const CountryInfo& country = CountryTable()[static_cast<size_t>(c.index)];
    EXPECT_EQ(CString(country.code), CString(c.code));
    EXPECT_EQ(CString(country.name), CString(c.name));
    EXPECT_EQ(CString(country.family), CString(c.family));
    ASSERT_EQ(country.rows.size(), c.rows);
    EXPECT_EQ(RegionRow(c.index, 0), CString(c.firstRow));
    // The last row is the count less one: for Finland's 6 rows it is row 5, "FIN_Oulu".
    EXPECT_EQ(RegionRow(c.index, static_cast<int>(c.rows) - 1), CString(c.lastRow));
  }
}

// Region codes become file names and are compared with the 8-bit area names of the index
// files: every row is one of the two forms and stays within Latin-1.
TEST(CountryTables, RowsHaveTheirCountrysFormInLatin1) {
  for (int index = 0; index < kCountryCount; ++index) {
    const CountryInfo& country = CountryAt(index);
    for (const char16_t* text : country.rows) {
      const CString row(text);
      SCOPED_TRACE(row.ToUtf8());
      // These two countries use a two-letter code and a hyphen, as in "AL-Alabama", so the hyphen
      // is at index 2. The others begin with their three-letter country code and an underscore, as
      // in "FIN_Oulu", which makes the four characters compared below.
      if (index == kUsaCountry || index == kCanadaCountry) {
        EXPECT_EQ(row[2], u'-');
      } else {
        EXPECT_EQ(row.Left(4), CString(country.code) + u"_");
      }
      for (char16_t ch : row.str()) EXPECT_LT(ch, 0x100);
    }
  }
}

TEST(CountryTables, RegionCodeOfARow) {
  struct Case {
    int country;
    int row;
    const char16_t* code;
  } cases[] = {
      {0, 4, u"CA"},
      {0, 8, u"DC"},
      {1, 0, u"AB"},
      {2, 8, u"Wien"},
      {9, 3, u"Basel-Stadt"},
      {4, 4, u"Basel-Stadt"},
      {6, 0, u"\u00C5rhus Amt"},
      {8, 1, u"Etel\u00E4-Suomi"},
      {9, 21, u"Provence-Alpes-C\u00F4te d'Azur"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RegionCode(c.country, c.row), CString(c.code)) << c.country << " row " << c.row;
  }
}

// Profile values may be anything; the tables read the first country or the first row.
TEST(CountryTables, IndexesOutsideTheTablesReadAsTheFirst) {
  // A bad index goes to the first entry and not to the nearest one: Canada has 13 rows, so row 12
  // stays but row 13 becomes 0. A bad country does not reset a usable row: 99 with row 4 becomes
  // country 0 with row 4, while row 60 is past the 51 rows of country 0 and becomes 0 too.
  struct Case {
    int country;
    int row;
    int clampedCountry;
    int clampedRow;
  } cases[] = {
      {99, 4, 0, 4},  {-1, 4, 0, 4}, {19, 0, 0, 0},  {1, 13, 1, 0},  {1, 12, 1, 12},           {0, 51, 0, 0},
      {0, 50, 0, 50}, {8, -1, 8, 0}, {14, 3, 14, 0}, {99, 60, 0, 0}, {INT_MIN, INT_MAX, 0, 0},
  };
  for (const Case& c : cases) {
    const RegionRef ref = ClampRegion(c.country, c.row);
    EXPECT_EQ(ref.country, c.clampedCountry) << c.country << " row " << c.row;
    EXPECT_EQ(ref.row, c.clampedRow) << c.country << " row " << c.row;
  }
  // Country 99 reads as the first, whose row 4 has the code "CA".
  EXPECT_EQ(RegionCode(99, 4), CString(u"CA"));
  EXPECT_EQ(RegionCode(1, 13), CString(u"AB"));
  EXPECT_EQ(CString(CountryAt(-5).name), CString(u"USA"));
}

// The title joins the country code and the full region name, the text joins the country name and
// the region code. So "AL-Alabama" gives "USA_Alabama" and "USA, AL". Rows in the underscore form
// already look like a title and appear unchanged.
TEST(CountryTables, RegionMenuTitleAndCountryText) {
  struct Case {
    int country;
    int row;
    const char16_t* title;
    const char16_t* text;
  } cases[] = {
      {0, 4, u"USA_California", u"USA, CA"},
      {1, 0, u"CAN_Alberta", u"Canada, AB"},
      {8, 1, u"FIN_Etel\u00E4-Suomi", u"Finland, Etel\u00E4-Suomi"},
      {0, 8, u"USA_District of Columbia", u"USA, DC"},
      {3, 0, u"BEL_Brussel Hoofdstedelijk Gewest", u"Belgium, Brussel Hoofdstedelijk Gewest"},
      {2, 2, u"AUT_Nieder\u00F6sterreich", u"Austria, Nieder\u00F6sterreich"},
      {99, 99, u"USA_Alabama", u"USA, AL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.country << " row " << c.row);
    EXPECT_EQ(RegionMenuTitle(c.country, c.row), CString(c.title));
    EXPECT_EQ(CountryAndRegionText(c.country, c.row), CString(c.text));
  }
}

TEST(RegionSelector, InitCountryTablesFillsCodesAndCountsAndAgainChangesNothing) {
  CRegionSelector selector;
  // Before InitCountryTables the selector has no codes and its row counts are zero.
  EXPECT_TRUE(selector.Code(8).IsEmpty());
  EXPECT_EQ(selector.RowCount(0), 0);
  // The second pass would show an initialisation that appends to earlier contents or counts rows
  // twice.
  for (int pass = 0; pass < 2; ++pass) {
    selector.InitCountryTables();
    for (int index = 0; index < kCountryCount; ++index) {
      EXPECT_EQ(selector.Code(index), CString(CountryAt(index).code));
      EXPECT_EQ(selector.RowCount(index), static_cast<int>(CountryAt(index).rows.size()));
      // Compares addresses, not texts: the selector must point at the table's own rows.
      EXPECT_EQ(selector.Rows(index).data(), CountryAt(index).rows.data());
    }
  }
  // Once filled, the selector also answers an index past the table with the first country.
  EXPECT_EQ(selector.Code(42), CString(u"USA"));
  // Filling the tables must leave these two lists alone.
  EXPECT_TRUE(selector.regionFiles.empty());
  EXPECT_TRUE(selector.matches.empty());
}

}  // namespace
