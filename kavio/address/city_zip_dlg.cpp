#include "address/city_zip_dlg.h"

#include <cstring>
#include <string>

#include "address/name_candidates.h"
#include "address/place_text.h"
#include "frame/pick_list_dlg.h"
#include "frame/utility.h"

namespace {

constexpr LPCTSTR kCityTitle = u"City Name";
constexpr LPCTSTR kPostalCodeTitle = u"Zip/Postal Code";
constexpr LPCTSTR kOtherCity = u"Other City...";
constexpr int kOpenLimit = 6;
constexpr int kMinimumLength = 0;
constexpr int kBeforeBang = 2;

constexpr int kSideTexts = 4;
constexpr size_t kSideCodeAt = 3;
// A city-with-ZIP text shorter than this holds no city.
constexpr size_t kShortestCityText = 5;

// The identifier word of a street hit: the part above, the feature index below.
constexpr int kPartShift = 24;
constexpr uint32_t kFeatureMask = 0xFFFFFF;
// Features are imported by a 16-bit index; a larger one names no feature of this street.
constexpr uint32_t kLargestFeature = 16383;

uint32_t Word(const RouteRecord& r, int i) { return reinterpret_cast<const uint32_t*>(&r)[i]; }

bool HasCode(const char* code, char a, char b) { return std::strlen(code) >= 3 && code[1] == a && code[2] == b; }

// The place attributes of one side of a road, copied out of the reader's buffers.
struct SidePlace {
  bool hasCity = false;
  std::string cityValue, cityText;
  std::string place;
};

void FormatSide(const SidePlace& side, BOOL byPostalCode, CString* texts) {
  if (side.hasCity) {
    CString fields[kSideTexts], region;
    SplitBackslashFields(side.cityText.c_str(), fields, region);
    const CString zip = ExtractSecondBackslashField(side.cityValue.c_str());
    for (CString& field : fields) ApplyCityZipAlias(field, zip);
    FormatCityNames(fields, region, zip, byPostalCode, texts);
    DropNewYorkWithoutManhattan(fields, texts);
  } else if (!side.place.empty()) {
    SetSingleCityName(side.place.c_str(), texts);
  }
}

}  // namespace

BOOL ReadRoadCities(Geodexer* reader, const RouteRecord& road, BOOL byPostalCode, CString texts[kRoadCityTexts]) {
  for (int i = 0; i < kRoadCityTexts; ++i) texts[i].Empty();
  if (!reader) return FALSE;
  bool named = false;
  SidePlace sides[2];
  char code[GEODEX_CODE_SIZE], value[GEODEX_NAME_SIZE], text[GEODEX_VALUE_SIZE];
  for (int index = 0;; ++index) {
    const int left =
        TgxFeatureOneAttr(reader, Word(road, 0), Word(road, 1), Word(road, 2), Word(road, 3), index, code, value, text);
    if (left < 0) return FALSE;
    if (left == 0) break;
    SidePlace& side = sides[std::strlen(code) > kSideCodeAt && code[kSideCodeAt] == '-' ? 0 : 1];
    if (HasCode(code, '7', '1')) {
      named = true;
    } else if (HasCode(code, '2', '1') && std::strlen(text) >= kShortestCityText) {
      side.hasCity = true;
      side.cityValue = value;
      side.cityText = text;
    } else if (HasCode(code, '2', '2') && text[0] != 0) {
      side.place = text;
    }
  }
  if (!named) return TRUE;
  for (int s = 0; s < 2; ++s) FormatSide(sides[s], byPostalCode, texts + s * kSideTexts);
  return TRUE;
}

CCityZipDlg::CCityZipDlg(CWnd* parent, Geodexer* reader, const std::vector<CString>& mapStrings,
                         StreetSegmentList& records, CString& chosenCity, UINT byPostalCode, UINT* statusWord)
    : CKeypadDlg(parent),
      reader_(reader),
      mapStrings_(mapStrings),
      records_(records),
      chosenCity_(chosenCity),
      byPostalCode_(byPostalCode),
      statusWord_(statusWord) {}

CCityZipDlg::~CCityZipDlg() = default;

BOOL CCityZipDlg::OnInitDialog() {
  CKeypadDlg::OnInitDialog();
  keyboard.page = COnScreenKeyboard::kLetterPage;
  keyboard.flags[COnScreenKeyboard::kFlagText] = 0;
  keyboard.flags[COnScreenKeyboard::kFlagBack] = 0;
  otherCity = 0;
  if (statusWord_) *statusWord_ = 1;
  AttachKeyboard(byPostalCode_ ? kPostalCodeTitle : kCityTitle);
  LoadCityEntries();
  Match(typedText);
  if (candidates_.empty()) {
    typedText.Empty();
    Match(typedText);
  }
  cameWithText_ = !typedText.IsEmpty();
  if (cameWithText_) {
    // The edit's change runs the matching as a key would.
    keyboard.text = typedText;
    if (CWnd* edit = GetDlgItem(IDC_KEYPAD_EDIT)) edit->SetWindowText(typedText);
  } else {
    OfferCandidates();
  }
  return FALSE;
}

// Each map's string: "BASEKEY!SECOND!BASEWORD#FIRST!k1!w1!...", the pairs running sums
// taken from the base key and added to the base word.
void CCityZipDlg::LoadCityEntries() {
  entries_.clear();
  for (size_t map = 0; map < mapStrings_.size(); ++map) {
    CString head, text;
    if (!SplitAtHash(mapStrings_[map], head, text)) continue;
    LONG baseKey = 0, second = 0, baseWord = 0;
    if (!ParseThreeNumbers(head, baseKey, second, baseWord)) continue;
    std::vector<LONG> keys, words;
    ParseNumberPairs(text, keys, words);
    const int count = static_cast<int>(keys.size());
    AccumulateDeltas(keys.data(), words.data(), count);
    ApplyOrigin(keys.data(), words.data(), count, POINT{baseKey, baseWord});
    for (int i = 0; i < count; ++i) {
      const uint32_t word = static_cast<uint32_t>(words[static_cast<size_t>(i)]);
      const uint32_t feature = word & kFeatureMask;
      if (feature > kLargestFeature) continue;
      AddRoadEntries(static_cast<int>(map) + 1, keys[static_cast<size_t>(i)], word >> kPartShift, feature);
    }
  }
  kavio::SortUnique(entries_);
}

void CCityZipDlg::AddRoadEntries(int mapNumber, LONG key, UINT part, UINT feature) {
  RouteRecord road{};
  if (TgxFeatureIDImport(reader_, mapNumber, static_cast<uint32_t>(key), static_cast<uint16_t>(part),
                         static_cast<uint16_t>(feature), &road) != 1)
    return;
  CString texts[kRoadCityTexts];
  ReadRoadCities(reader_, road, byPostalCode_, texts);
  for (const CString& shown : texts) {
    if (shown.IsEmpty()) continue;
    CString entry;
    entry.Format(u"%s!%d!%ld!%d!%d", shown.GetString(), mapNumber, key, static_cast<int>(part),
                 static_cast<int>(feature));
    entries_.push_back(entry);
  }
}

void CCityZipDlg::Match(const CString& typed) {
  candidates_ = kavio::MatchCandidates(typed.str(), entries_, kavio::NameField::kBeforeBang);
}

// The keys follow every entry, not only the first candidates, so that a city sorted beyond
// them can still be typed. Posted, so that the list opens once the keypad has shown or the
// key has been handled.
void CCityZipDlg::OfferCandidates() {
  if (keyboard.UpdateForCandidates(entries_, static_cast<int>(candidates_.size()), kOpenLimit, kMinimumLength,
                                   kBeforeBang))
    PostMessage(WM_COMMAND, IDOK, 0);
}

void CCityZipDlg::OnTextChanged() {
  CKeypadDlg::OnTextChanged();
  Match(keyboard.text);
  OfferCandidates();
}

void CCityZipDlg::OnOK() {
  if (!keyboard.flags[COnScreenKeyboard::kFlagForward]) return;
  if (candidates_.size() == 1 && cameWithText_) {
    TakeCity(candidates_.front());
    return;
  }
  std::vector<CString> rows = candidates_;
  rows.emplace_back(kOtherCity);
  CPickListDlg list(this, rows.data());
  list.title = kCityTitle;
  list.count = static_cast<int>(rows.size());
  list.extraButton = 1;
  if (list.DoModal() != IDOK || list.selected < 0 || list.selected >= list.count) {
    if (statusWord_) *statusWord_ = list.extraPressed ? 1 : 0;
    EndKeypad(IDCANCEL);
    return;
  }
  if (list.selected == list.count - 1) {
    otherCity = 1;
    EndKeypad(IDOK);
    return;
  }
  TakeCity(rows[static_cast<size_t>(list.selected)]);
}

// The records of every entry shown as the city, each imported again from its tail.
void CCityZipDlg::TakeCity(const CString& city) {
  chosenCity_ = city;
  for (const CString& entry : entries_) {
    const int bang = entry.Find(u'!');
    if (bang < 0 || entry.Left(bang) != city) continue;
    LONG mapNumber = 0, tail[3] = {};
    if (!ParseFourNumbers(entry.Mid(bang + 1), mapNumber, tail)) continue;
    RouteRecord road{};
    if (TgxFeatureIDImport(reader_, mapNumber, static_cast<uint32_t>(tail[0]), static_cast<uint16_t>(tail[1]),
                           static_cast<uint16_t>(tail[2]), &road) != 1)
      continue;
    if (!records_.Append(road)) break;
  }
  EndKeypad(IDOK);
}

// Back leaves with OK and nothing written: the caller reads an empty choice.
void CCityZipDlg::OnBack() { EndKeypad(IDOK); }
