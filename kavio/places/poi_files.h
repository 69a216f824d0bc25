// The point-of-interest files as stored in "\My Documents\": the category list ("code|name"
// lines) and one POI file per category ("*"-ended records of "|"-separated fields), both with
// every byte XOR 0x7F. Readers over bytes and the texts made from one POI's fields, without
// windows or files, so that tests and the fuzz target call them directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/map_units.h"
#include "frame/message_box.h"
#include "places/poi_state.h"
#include "platform/cstring.h"

namespace kavio {

inline constexpr char16_t kPoiCategoryListPath[] = u"\\My Documents\\mPOI_Cat.lst";
// The code a row with an empty code stands for: every category (the word the request sends).
inline constexpr char16_t kAllPoiCategoriesCode[] = u"AllCategories";
inline constexpr UINT kOtherPoiCategoryIcon = 363;

// Messages of the POI files, followed by the path for the first.
inline constexpr const char16_t* kPoiErrorToOpen = kErrorToOpen;
inline constexpr char16_t kNoPoiFound[] = u"No POI found.\r\n\r\nPlease download POI from server first.";

// 97 rows of a code and a name take a few kilobytes; a larger list is damaged and not read.
inline constexpr std::size_t kPoiCategoryListMaxBytes = std::size_t{64} << 10;
// A POI file shorter than this holds no POI and is deleted where it is found.
inline constexpr std::size_t kMinPoiFileBytes = 25;
// A POI file is read whole into the found sets: 10^5 records of a few hundred bytes fit.
inline constexpr std::size_t kPoiFileMaxBytes = std::size_t{64} << 20;
// Eleven fields of names, addresses and a phone number stay far below this; a longer record
// (in a POI file or a quick category file) is damaged and is skipped whole.
inline constexpr std::size_t kMaxPoiRecordBytes = 4096;

// The rows of a stored category list: "code|name\r\n" each. A first line that is exactly
// "$BRISEL" is the reply's marker and no row; a last line without CR is not taken; at most
// kMaxPoiCategories rows; a line without "|" is skipped. A code that could not name a file
// (anything but ASCII letters and digits) is not offered; an empty code becomes
// kAllPoiCategoriesCode.
std::vector<PoiCategory> ReadPoiCategoryList(std::string_view storedBytes);

// True for a code that names a POI file: ASCII letters and digits only, not empty.
bool IsPoiFileCode(const CString& code);
// The category's icon resource; kOtherPoiCategoryIcon for a code of no icon of its own.
UINT PoiCategoryIcon(const CString& code);
// "\My Documents\" + code + ".POI"
CString PoiFilePath(const CString& code);

// Cuts plain (unscrambled) POI file text into its "*"-ended records, over chunks of any size:
// the same records come out wherever the chunks are cut. A record longer than
// kMaxPoiRecordBytes is skipped whole.
class PoiRecordSplitter {
 public:
  // Calls record(std::string_view) for every record that the chunk completes.
  template <class Sink>
  void Feed(std::string_view plain, Sink&& record);
  // The text after the last "*" is a record too (when not empty).
  template <class Sink>
  void Finish(Sink&& record);

 private:
  template <class Sink>
  void Complete(std::string_view tail, Sink& record);

  std::string pending_;
  bool overlong_ = false;
};

// One POI of a POI file in map units, and its text from field 2 on.
struct FoundPoi {
  int32_t latitude = 0;
  int32_t longitude = 0;
  CString name;
};

// A record without "|" gives nothing; one without a second "|" has the name "None". The
// latitude and longitude (texts before the first "|" and between the two) become map units
// truncated toward zero; a point outside the world, or a coordinate that is no number, gives
// nothing.
std::optional<FoundPoi> ParseFoundPoiRecord(std::string_view record);

// A coordinate's decimal text, spaces around it allowed; nothing for a text that is no finite
// number as a whole.
std::optional<double> ParsePoiCoordinate(std::string_view text);

// Every POI of a stored POI file (every byte XOR 0x7F), in the file's order.
PoiList ReadFoundPois(std::string_view storedBytes);

// One POI's name text cut into its fields (the address rules applied).
struct PoiEntryFields {
  CString name1;
  CString name2;
  CString address1;
  CString address2;
  CString address3;
  CString address4;
  CString phone;
  CString extra;
  CString distance;  // what follows the extra field: the local search's miles
};

// The distance text of a record is in miles, whatever units the program shows.
inline constexpr double kKilometresPerMile = 1.609344;

PoiEntryFields SplitPoiEntry(const CString& nameText);
// distance + "km " or "mi " (when there is one) + the name + " " + address line; the name is
// name 1 + "/" + name 2, or name 1 alone when name 2 is empty or the same. A distance shown
// in kilometres has two decimals; one that is no number is shown as the record has it, in
// miles.
CString PoiListLine(const PoiEntryFields& fields, bool kilometres);
// address 1 + ", " + address 3 + " " + address 4
CString PoiAddressLine(const PoiEntryFields& fields);
// "%ld, %ld" of latitude, longitude (map units)
CString PoiPointText(int32_t latitude, int32_t longitude);
// name 2 + "!" + address line + "!!" + point text
CString PoiDestinationText(const PoiEntryFields& fields, const CString& pointText);
// As the destination text, or name 1 + "!!!" + point text when name 2 and the address line
// together are shorter than 4 characters.
CString PoiStopName(const PoiEntryFields& fields, const CString& pointText);

// The number handed to the phone: "1" and the phone field without its dashes. Nothing for a
// field under 7 characters, or one that holds anything but digits, "-", spaces, "(", ")", "+"
// and ".".
std::optional<CString> DialableNumber(const CString& phone);

template <class Sink>
void PoiRecordSplitter::Complete(std::string_view tail, Sink& record) {
  if (!overlong_ && pending_.size() + tail.size() <= kMaxPoiRecordBytes) {
    if (pending_.empty()) {
      record(tail);
    } else {
      pending_.append(tail);
      record(std::string_view(pending_));
    }
  }
  pending_.clear();
  overlong_ = false;
}

template <class Sink>
void PoiRecordSplitter::Feed(std::string_view plain, Sink&& record) {
  for (std::size_t star = plain.find('*'); star != std::string_view::npos; star = plain.find('*')) {
    Complete(plain.substr(0, star), record);
    plain.remove_prefix(star + 1);
  }
  if (overlong_) return;
  if (pending_.size() + plain.size() > kMaxPoiRecordBytes) {
    overlong_ = true;
    pending_.clear();
    return;
  }
  pending_.append(plain);
}

template <class Sink>
void PoiRecordSplitter::Finish(Sink&& record) {
  if (!overlong_ && !pending_.empty()) record(std::string_view(pending_));
  pending_.clear();
  overlong_ = false;
}

}  // namespace kavio
