/*
 * Turns a fixed list of street types into the bytes of a lookup table and writes them to a file.
 * The list is built once, sorted and free of repeated words, then shared out into 26 buckets by
 * first letter. The header gives each bucket's offset from the start of the file, so the header's
 * own length must be known before its first field is made. Top bits are set last, over header and
 * body together, which leaves the offsets and lengths valid.
 */
#include "suffix_table_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <set>
#include <system_error>

namespace kavio::tools {

namespace {

constexpr int kLetters = 26;
constexpr std::size_t kLengthDigits = 10;
constexpr std::size_t kFieldWidth = 20;
constexpr const char* kTitle = "STREET TYPES";
constexpr unsigned char kTopBit = 0x80;

// Street types in full with their abbreviations; the abbreviations' own records are added.
const std::pair<const char*, const char*> kTypes[] = {
    {"ALLEY", "ALY"},    {"ANNEX", "ANX"},     {"ARCADE", "ARC"},   {"AVENUE", "AVE"},      {"AV", "AVE"},
    {"BAYOU", "BYU"},    {"BEACH", "BCH"},     {"BEND", "BND"},     {"BLUFF", "BLF"},       {"BOULEVARD", "BLVD"},
    {"BOUL", "BLVD"},    {"BRANCH", "BR"},     {"BRIDGE", "BRG"},   {"BROOK", "BRK"},       {"BYPASS", "BYP"},
    {"CANYON", "CYN"},   {"CAUSEWAY", "CSWY"}, {"CENTER", "CTR"},   {"CIRCLE", "CIR"},      {"CLIFF", "CLF"},
    {"COURT", "CT"},     {"COVE", "CV"},       {"CREEK", "CRK"},    {"CRESCENT", "CRES"},   {"CROSSING", "XING"},
    {"DALE", "DL"},      {"DRIVE", "DR"},      {"ESTATE", "EST"},   {"EXPRESSWAY", "EXPY"}, {"EXTENSION", "EXT"},
    {"FALLS", "FLS"},    {"FERRY", "FRY"},     {"FIELD", "FLD"},    {"FOREST", "FRST"},     {"FREEWAY", "FWY"},
    {"GARDEN", "GDN"},   {"GARDENS", "GDNS"},  {"GATEWAY", "GTWY"}, {"GLEN", "GLN"},        {"GREEN", "GRN"},
    {"GROVE", "GRV"},    {"HARBOR", "HBR"},    {"HEIGHTS", "HTS"},  {"HIGHWAY", "HWY"},     {"HILL", "HL"},
    {"HILLS", "HLS"},    {"HOLLOW", "HOLW"},   {"ISLAND", "IS"},    {"JUNCTION", "JCT"},    {"KNOLL", "KNL"},
    {"LAKE", "LK"},      {"LANDING", "LNDG"},  {"LANE", "LN"},      {"LOOP", "LOOP"},       {"MALL", "MALL"},
    {"MANOR", "MNR"},    {"MEADOWS", "MDWS"},  {"MOUNT", "MT"},     {"MOUNTAIN", "MTN"},    {"PARK", "PARK"},
    {"PARKWAY", "PKWY"}, {"PASS", "PASS"},     {"PATH", "PATH"},    {"PIKE", "PIKE"},       {"PLACE", "PL"},
    {"PLAZA", "PLZ"},    {"POINT", "PT"},      {"PORT", "PRT"},     {"PRAIRIE", "PR"},      {"RANCH", "RNCH"},
    {"RIDGE", "RDG"},    {"ROAD", "RD"},       {"ROUTE", "RTE"},    {"ROW", "ROW"},         {"RUN", "RUN"},
    {"SQUARE", "SQ"},    {"STATION", "STA"},   {"STREET", "ST"},    {"STR", "ST"},          {"SUMMIT", "SMT"},
    {"TERRACE", "TER"},  {"TRACE", "TRCE"},    {"TRAIL", "TRL"},    {"TUNNEL", "TUNL"},     {"TURNPIKE", "TPKE"},
    {"VALLEY", "VLY"},   {"VIEW", "VW"},       {"VILLAGE", "VLG"},  {"VISTA", "VIS"},       {"WALK", "WALK"},
    {"WAY", "WAY"},
};

// The first record of a word wins, and full words go in before abbreviations. AVE is the
// abbreviation of two words but gets one record; LOOP, its own abbreviation, is not added again.
std::vector<StreetType> MakeCommonStreetTypes() {
  std::vector<StreetType> types;
  std::set<std::string> words;
  auto add = [&](const std::string& word, const std::string& abbreviation) {
    if (words.insert(word).second) types.push_back({word, abbreviation});
  };
  for (const auto& [word, abbreviation] : kTypes) add(word, abbreviation);
  for (const auto& [word, abbreviation] : kTypes) add(abbreviation, abbreviation);
  // No two words are equal here, so the order is fixed even though std::sort is not stable.
  std::sort(types.begin(), types.end(), [](const StreetType& a, const StreetType& b) { return a.word < b.word; });
  return types;
}

// Left-aligned "offset!length", padded with blanks to the field width.
std::string Field(std::size_t offset, std::size_t length) {
  // 543 and 10 give "543!10" and 14 blanks. The resize would cut a longer text, so both numbers
  // together may have at most 19 digits.
  std::string field = std::to_string(offset) + "!" + std::to_string(length);
  field.resize(kFieldWidth, ' ');
  return field;
}

std::string LengthField(std::size_t length) {
  // 543 becomes "0000000543"; a length of more than ten digits would make the count of zeros wrap
  // around.
  std::string digits = std::to_string(length);
  return std::string(kLengthDigits - digits.size(), '0') + digits;
}

void SetTopBitOnLetters(std::string& bytes) {
  for (char& c : bytes) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(static_cast<unsigned char>(c) | kTopBit);
  }
}

}  // namespace

const std::vector<StreetType>& CommonStreetTypes() {
  static const std::vector<StreetType> types = MakeCommonStreetTypes();
  return types;
}

std::string SuffixTableBytes(const std::vector<StreetType>& types) {
  std::array<std::string, kLetters> buckets;
  for (const StreetType& t : types) {
    // The letter is the index: 'A' is bucket 0, 'Z' bucket 25. An empty word throws from at(0).
    buckets[static_cast<std::size_t>(t.word.at(0) - 'A')] += t.word + "!" + t.abbreviation + "*";
  }
  // 10 digits, 12 characters of title, the '*' and 26 fields of 20 make 543, which is also the
  // offset of bucket A.
  const std::size_t headerLength = kLengthDigits + std::char_traits<char>::length(kTitle) + 1 + kLetters * kFieldWidth;
  std::string header = LengthField(headerLength) + kTitle + "*";
  std::string body;
  for (const std::string& bucket : buckets) {
    // The offset is taken before the bucket joins the body. A letter without words, such as Q,
    // gets length 0 and the offset where the next bucket starts.
    header += Field(headerLength + body.size(), bucket.size());
    body += bucket;
  }
  std::string bytes = header + body;
  SetTopBitOnLetters(bytes);
  return bytes;
}

bool WriteSuffixTable(const std::filesystem::path& path) {
  std::error_code ec;
  // The error is not looked at: if the folder is missing after this, the file does not open and
  // the stream reports the failure below.
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << SuffixTableBytes(CommonStreetTypes());
  // Closing writes out what is still buffered, so a full disk shows in the stream's state before
  // it is returned.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace kavio::tools
