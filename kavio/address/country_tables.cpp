/*
 * Turns a country index and a row index into region texts, cut out of constant tables. Each lookup
 * by index goes through ClampRegion first, so an index outside the tables yields a default entry
 * instead of a read past an array. The cutting is by fixed position: the first two countries have
 * rows with a short postal prefix, the others a longer country prefix, and the country index alone
 * decides which applies. The order of the countries and of the rows in each table is therefore
 * part of the contract.
 */
#include "address/country_tables.h"

#include <iterator>

namespace {

// Two-letter postal abbreviation, '-', full name.
constexpr int kNorthAmericanCodeLength = 2;
// Country code and '_' before the region's own name.
constexpr int kEuropeanCodeStart = 4;

// Rows follow the state's name, not its abbreviation, so AL stands before AK and DE before DC. The
// 51 rows take indexes 0 to 50, California being row 4. Inserting or moving a row changes what
// each stored index behind it means.
constexpr const char16_t* kUsaRows[] = {
    u"AL-Alabama",        u"AK-Alaska",         u"AZ-Arizona",
    u"AR-Arkansas",       u"CA-California",     u"CO-Colorado",
    u"CT-Connecticut",    u"DE-Delaware",       u"DC-District of Columbia",
    u"FL-Florida",        u"GA-Georgia",        u"HI-Hawaii",
    u"ID-Idaho",          u"IL-Illinois",       u"IN-Indiana",
    u"IA-Iowa",           u"KS-Kansas",         u"KY-Kentucky",
    u"LA-Louisiana",      u"ME-Maine",          u"MD-Maryland",
    u"MA-Massachusetts",  u"MI-Michigan",       u"MN-Minnesota",
    u"MS-Mississippi",    u"MO-Missouri",       u"MT-Montana",
    u"NE-Nebraska",       u"NV-Nevada",         u"NH-New Hampshire",
    u"NJ-New Jersey",     u"NM-New Mexico",     u"NY-New York",
    u"NC-North Carolina", u"ND-North Dakota",   u"OH-Ohio",
    u"OK-Oklahoma",       u"OR-Oregon",         u"PA-Pennsylvania",
    u"RI-Rhode Island",   u"SC-South Carolina", u"SD-South Dakota",
    u"TN-Tennessee",      u"TX-Texas",          u"UT-Utah",
    u"VT-Vermont",        u"VA-Virginia",       u"WA-Washington",
    u"WV-West Virginia",  u"WI-Wisconsin",      u"WY-Wyoming",
};
// These 13 rows follow the abbreviations: NS stands before NT, although Northwest Territories
// would precede Nova Scotia by name. Re-sorting by name would turn a stored row 5 from Nova Scotia
// into Northwest Territories.
constexpr const char16_t* kCanRows[] = {
    u"AB-Alberta",
    u"BC-British Columbia",
    u"MB-Manitoba",
    u"NB-New Brunswick",
    u"NL-Newfoundland and Labrador",
    u"NS-Nova Scotia",
    u"NT-Northwest Territories",
    u"NU-Nunavut",
    u"ON-Ontario",
    u"PE-Prince Edward Island",
    u"QC-Quebec",
    u"SK-Saskatchewan",
    u"YT-Yukon",
};
// From this table on the prefix is four characters, the three-letter code and '_'. RegionCode cuts
// there without looking for the '_', so row 8, AUT_Wien, gives Wien only while the prefix keeps
// that length.
constexpr const char16_t* kAutRows[] = {
    u"AUT_Burgenland", u"AUT_Kärnten", u"AUT_Niederösterreich", u"AUT_Oberösterreich", u"AUT_Salzburg",
    u"AUT_Steiermark", u"AUT_Tirol",   u"AUT_Vorarlberg",       u"AUT_Wien",
};
// Dutch and French names stand side by side, and RegionCode passes them on with blanks and accents
// kept: row 1 gives "Région Wallonne".
constexpr const char16_t* kBelRows[] = {
    u"BEL_Brussel Hoofdstedelijk Gewest",
    u"BEL_Région Wallonne",
    u"BEL_Vlaams Gewest",
};
// Switzerland has 26 cantons but the table has 28 rows: Oberland (row 14) and Unterland (row 22)
// are not cantons, yet they are chosen and indexed like the rest.
constexpr const char16_t* kCheRows[] = {
    u"CHE_Aargau",
    u"CHE_Appenzell Ausserrhoden",
    u"CHE_Appenzell Innerrhoden",
    u"CHE_Basel-Land",
    u"CHE_Basel-Stadt",
    u"CHE_Bern",
    u"CHE_Fribourg",
    u"CHE_Genève",
    u"CHE_Glarus",
    u"CHE_Graubünden",
    u"CHE_Jura",
    u"CHE_Luzern",
    u"CHE_Neuchâtel",
    u"CHE_Nidwalden",
    u"CHE_Oberland",
    u"CHE_Obwalden",
    u"CHE_Sankt Gallen",
    u"CHE_Schaffhausen",
    u"CHE_Schwyz",
    u"CHE_Solothurn",
    u"CHE_Thurgau",
    u"CHE_Ticino",
    u"CHE_Unterland",
    u"CHE_Uri",
    u"CHE_Valais",
    u"CHE_Vaud",
    u"CHE_Zug",
    u"CHE_Zürich",
};
// Many of these names contain '-' themselves, which is why the prefix is cut by length: a cut at
// the first '-' would make "Württemberg" of row 0.
constexpr const char16_t* kDeuRows[] = {
    u"DEU_Baden-Württemberg",
    u"DEU_Bayern",
    u"DEU_Berlin",
    u"DEU_Brandenburg",
    u"DEU_Bremen",
    u"DEU_Hamburg",
    u"DEU_Hessen",
    u"DEU_Mecklenburg-Vorpommern",
    u"DEU_Niedersachsen",
    u"DEU_Nordrhein-Westfalen",
    u"DEU_Rheinland-Pfalz",
    u"DEU_Saarland",
    u"DEU_Sachsen",
    u"DEU_Sachsen-Anhalt",
    u"DEU_Schleswig-Holstein",
    u"DEU_Thüringen",
};
// Århus comes first, as if spelled with a plain A, though the code unit of 'Å' is above that of
// 'Z'. The rows are thus not in code unit order, and a binary search comparing raw characters
// would miss entries.
constexpr const char16_t* kDnkRows[] = {
    u"DNK_Århus Amt",
    u"DNK_Bornholm",
    u"DNK_Frederiksborg Amt",
    u"DNK_Fyns Amt",
    u"DNK_København-Frederiksberg",
    u"DNK_Københavns Amt",
    u"DNK_Nordjyllands Amt",
    u"DNK_Ribe Amt",
    u"DNK_Ringkøbing Amt",
    u"DNK_Roskilde Amt",
    u"DNK_Sønderjyllands Amt",
    u"DNK_Storstrøms Amt",
    u"DNK_Vejle Amt",
    u"DNK_Vestsjællands Amt",
    u"DNK_Viborg Amt",
};
// Euskadi (row 9) and País Vasco (row 15) are two names of the same region, the Basque Country.
// They are separate rows with separate codes, so merging them would shift the rows behind.
constexpr const char16_t* kEspRows[] = {
    u"ESP_Andalucía",
    u"ESP_Aragón",
    u"ESP_Cantabria",
    u"ESP_Castilla y León",
    u"ESP_Castilla-La Mancha",
    u"ESP_Catalunya",
    u"ESP_Comunidad de Madrid",
    u"ESP_Comunidad Foral de Navarra",
    u"ESP_Comunidad Valenciana",
    u"ESP_Euskadi",
    u"ESP_Extremadura",
    u"ESP_Galicia",
    u"ESP_Illes Balears",
    u"ESP_Islas Canarias",
    u"ESP_La Rioja",
    u"ESP_País Vasco",
    u"ESP_Principado de Asturias",
    u"ESP_Región de Murcia",
};
// Åland is row 0 and so also what a row index outside this table falls back to.
constexpr const char16_t* kFinRows[] = {
    u"FIN_Åland", u"FIN_Etelä-Suomi", u"FIN_Itä-Suomi", u"FIN_Länsi-Suomi", u"FIN_Lappi", u"FIN_Oulu",
};
// Basel-Stadt (row 3) is in the Swiss table too (row 4). RegionCode gives "Basel-Stadt" for both,
// so a region code identifies a region only together with its country.
constexpr const char16_t* kFraRows[] = {
    u"FRA_Alsace",
    u"FRA_Aquitaine",
    u"FRA_Auvergne",
    u"FRA_Basel-Stadt",
    u"FRA_Basse-Normandie",
    u"FRA_Bourgogne",
    u"FRA_Bretagne",
    u"FRA_Centre",
    u"FRA_Champagne-Ardenne",
    u"FRA_Corse",
    u"FRA_Franche-Comté",
    u"FRA_Haute-Normandie",
    u"FRA_Ile-de-France",
    u"FRA_Languedoc-Roussillon",
    u"FRA_Limousin",
    u"FRA_Lorraine",
    u"FRA_Midi-Pyrénées",
    u"FRA_Nord-Pas-de-Calais",
    u"FRA_Pays de la Loire",
    u"FRA_Picardie",
    u"FRA_Poitou-Charentes",
    u"FRA_Provence-Alpes-Côte d'Azur",
    u"FRA_Rhône-Alpes",
};
constexpr const char16_t* kGbrRows[] = {
    u"GBR_England",
    u"GBR_Northern Ireland",
    u"GBR_Scotland",
    u"GBR_Wales",
};
constexpr const char16_t* kGrcRows[] = {
    u"GRC_Attiki",       u"GRC_Dytiki Ellada", u"GRC_Kentriki Makedonia",
    u"GRC_Peloponnisos", u"GRC_Sterea Ellada", u"GRC_Thessalia",
};
// The spelling is data: row 23 gives the code "West Meath" in two words, and a comparison with the
// one-word form would fail.
constexpr const char16_t* kIrlRows[] = {
    u"IRL_Carlow",   u"IRL_Cavan",     u"IRL_Clare",   u"IRL_Cork",      u"IRL_Donegal",   u"IRL_Dublin",
    u"IRL_Galway",   u"IRL_Kerry",     u"IRL_Kildare", u"IRL_Kilkenny",  u"IRL_Laois",     u"IRL_Leitrim",
    u"IRL_Limerick", u"IRL_Longford",  u"IRL_Louth",   u"IRL_Mayo",      u"IRL_Meath",     u"IRL_Monaghan",
    u"IRL_Offaly",   u"IRL_Roscommon", u"IRL_Sligo",   u"IRL_Tipperary", u"IRL_Waterford", u"IRL_West Meath",
    u"IRL_Wexford",  u"IRL_Wicklow",
};
constexpr const char16_t* kItaRows[] = {
    u"ITA_Abruzzo",
    u"ITA_Basilicata",
    u"ITA_Calabria",
    u"ITA_Campania",
    u"ITA_Emilia Romagna",
    u"ITA_Friuli-Venezia Giulia",
    u"ITA_Lazio",
    u"ITA_Liguria",
    u"ITA_Lombardia",
    u"ITA_Marche",
    u"ITA_Molise",
    u"ITA_Piemonte",
    u"ITA_Puglia",
    u"ITA_Sardegna",
    u"ITA_Sicilia",
    u"ITA_Toscana",
    u"ITA_Trentino-Alto Adige",
    u"ITA_Umbria",
    u"ITA_Valle d'Aosta",
    u"ITA_Veneto",
};
constexpr const char16_t* kLuxRows[] = {
    u"LUX_Diekirch",
    u"LUX_Grevenmacher",
    u"LUX_Luxembourg",
};
constexpr const char16_t* kNldRows[] = {
    u"NLD_Drenthe",    u"NLD_Flevoland", u"NLD_Friesland",     u"NLD_Gelderland",
    u"NLD_Groningen",  u"NLD_Limburg",   u"NLD_Noord-Brabant", u"NLD_Noord-Holland",
    u"NLD_Overijssel", u"NLD_Utrecht",   u"NLD_Zeeland",       u"NLD_Zuid-Holland",
};
// Østfold is filed as if it began with O, between Oslo and Rogaland, not at the end of the
// alphabet.
constexpr const char16_t* kNorRows[] = {
    u"NOR_Akershus",  u"NOR_Aust-Agder",      u"NOR_Buskerud",   u"NOR_Finnmark",         u"NOR_Hedmark",
    u"NOR_Hordaland", u"NOR_Møre og Romsdal", u"NOR_Nordland",   u"NOR_Nord-Trøndelag",   u"NOR_Oppland",
    u"NOR_Oslo",      u"NOR_Østfold",         u"NOR_Rogaland",   u"NOR_Sogn og Fjordane", u"NOR_Sør-Trøndelag",
    u"NOR_Telemark",  u"NOR_Troms",           u"NOR_Vest-Agder", u"NOR_Vestfold",
};
// Evora has no accent here while Bragança, Santarém and Setúbal keep theirs; a lookup by text has
// to use exactly these forms.
constexpr const char16_t* kPrtRows[] = {
    u"PRT_Aveiro", u"PRT_Beja",     u"PRT_Braga",   u"PRT_Bragança",         u"PRT_Castelo Branco", u"PRT_Coimbra",
    u"PRT_Evora",  u"PRT_Faro",     u"PRT_Guarda",  u"PRT_Leiria",           u"PRT_Lisboa",         u"PRT_Portalegre",
    u"PRT_Porto",  u"PRT_Santarém", u"PRT_Setúbal", u"PRT_Viana do Castelo", u"PRT_Vila Real",      u"PRT_Viseu",
};
// "Län" belongs to each name and stays in the code: row 0 gives "Blekinge Län".
constexpr const char16_t* kSweRows[] = {
    u"SWE_Blekinge Län",        u"SWE_Dalarnas Län",      u"SWE_Gävleborgs Län",
    u"SWE_Gotlands Län",        u"SWE_Hallands Län",      u"SWE_Jämtlands Län",
    u"SWE_Jönköpings Län",      u"SWE_Kalmar Län",        u"SWE_Kronobergs Län",
    u"SWE_Norrbottens Län",     u"SWE_Örebro Län",        u"SWE_Östergötlands Län",
    u"SWE_Skåne Län",           u"SWE_Södermanlands Län", u"SWE_Stockholms Län",
    u"SWE_Uppsala Län",         u"SWE_Värmlands Län",     u"SWE_Västerbottens Län",
    u"SWE_Västernorrlands Län", u"SWE_Västmanlands Län",  u"SWE_Västra Götalands Län",
};

// The position here is the country index. USA and CAN must stay at 0 and 1 to match kUsaCountry
// and kCanadaCountry, or their rows would be cut by the wrong rule. The 17 European countries
// follow in order of their codes and share one family. Each row table has at least one entry,
// which makes the fallback to row 0 valid.
constexpr CountryInfo kCountries[] = {
    {u"USA", u"USA", u"USA", kUsaRows},
    {u"CAN", u"Canada", u"Canada", kCanRows},
    {u"AUT", u"Austria", u"Europe", kAutRows},
    {u"BEL", u"Belgium", u"Europe", kBelRows},
    {u"CHE", u"Switzerland", u"Europe", kCheRows},
    {u"DEU", u"Germany", u"Europe", kDeuRows},
    {u"DNK", u"Denmark", u"Europe", kDnkRows},
    {u"ESP", u"Spain", u"Europe", kEspRows},
    {u"FIN", u"Finland", u"Europe", kFinRows},
    {u"FRA", u"France", u"Europe", kFraRows},
    {u"GBR", u"United Kingdom", u"Europe", kGbrRows},
    {u"GRC", u"Greece", u"Europe", kGrcRows},
    {u"IRL", u"Republic of Ireland", u"Europe", kIrlRows},
    {u"ITA", u"Italy", u"Europe", kItaRows},
    {u"LUX", u"Luxembourg", u"Europe", kLuxRows},
    {u"NLD", u"The Netherlands", u"Europe", kNldRows},
    {u"NOR", u"Norway", u"Europe", kNorRows},
    {u"PRT", u"Portugal", u"Europe", kPrtRows},
    {u"SWE", u"Sweden", u"Europe", kSweRows},
};
// ClampRegion checks against kCountryCount, not the array's size, so the two must agree; a country
// added on one side only stops the build.
static_assert(std::size(kCountries) == kCountryCount);

}  // namespace

// The span views constant static data, so it stays valid for the whole run.
std::span<const CountryInfo, kCountryCount> CountryTable() { return kCountries; }

// Starts from the default pair (0, 0) and takes over each index only if it fits. The two are
// judged separately: (25, 4) becomes (0, 4), California, and not (0, 0).
RegionRef ClampRegion(int countryIndex, int rowIndex) {
  RegionRef ref;
  if (countryIndex >= 0 && countryIndex < kCountryCount) ref.country = countryIndex;
  // The row limit comes from the clamped country, so the country has to be settled first. Row 50
  // is Wyoming for the USA, but Canada has 13 rows, so (1, 50) becomes (1, 0), Alberta.
  const int rows = static_cast<int>(kCountries[ref.country].rows.size());
  if (rowIndex >= 0 && rowIndex < rows) ref.row = rowIndex;
  return ref;
}

// Only the country matters here; 0 is a row each country has.
const CountryInfo& CountryAt(int countryIndex) { return kCountries[ClampRegion(countryIndex, 0).country]; }

CString RegionRow(int countryIndex, int rowIndex) {
  const RegionRef ref = ClampRegion(countryIndex, rowIndex);
  return CString(kCountries[ref.country].rows[static_cast<size_t>(ref.row)]);
}

// Clamps before testing the country, so that an index outside the table is cut as the USA row it
// falls back to. RegionRow clamps again, which leaves an already clamped pair as it is.
CString RegionCode(int countryIndex, int rowIndex) {
  const RegionRef ref = ClampRegion(countryIndex, rowIndex);
  const CString row = RegionRow(ref.country, ref.row);
  // (0, 4) takes "CA" from "CA-California"; (2, 8) skips "AUT_" and gives "Wien".
  if (ref.country == kUsaCountry || ref.country == kCanadaCountry) return row.Left(kNorthAmericanCodeLength);
  return row.Mid(kEuropeanCodeStart);
}

namespace {

// Skips the two letters and the '-', so that the name alone remains.
constexpr int kNorthAmericanNameStart = 3;

}  // namespace

// European rows already have the form of the title and pass unchanged; only the two North American
// countries need their prefix exchanged.
CString RegionMenuTitle(int countryIndex, int rowIndex) {
  const RegionRef ref = ClampRegion(countryIndex, rowIndex);
  CString title = RegionRow(ref.country, ref.row);
  if (ref.country == kUsaCountry || ref.country == kCanadaCountry) {
    // For (0, 4) this joins "USA", "_" and "California". The code is wrapped in a CString first
    // because two plain character pointers cannot be added.
    title = CString(kCountries[ref.country].code) + u"_" + title.Mid(kNorthAmericanNameStart);
  }
  return title;
}

// The region part is RegionCode's, hence the abbreviation for North America and the full name
// elsewhere.
CString CountryAndRegionText(int countryIndex, int rowIndex) {
  const RegionRef ref = ClampRegion(countryIndex, rowIndex);
  return CString(kCountries[ref.country].name) + u", " + RegionCode(ref.country, ref.row);
}
