/*
 * Lets the user narrow a category's POI names by typing and turns the picked name back into a map
 * feature. Opening the dialog reads the records of the maps into one sorted list, and each text
 * change filters that list again into the candidates. Once few enough remain, a posted IDOK
 * reaches OnOK, which opens the pick list over them. TakeResult then finds the picked name's
 * record and fills the caller's outputs, for which it needs the sorted entries and the base keys,
 * so both are released only when the dialog ends.
 */
#include "places/poi_keyword_dlg.h"

#include <utility>

#include "address/index_file.h"
#include "address/poi_names.h"
#include "address/poi_section.h"
#include "frame/pick_list_dlg.h"

namespace {

constexpr LPCTSTR kTitle = u"Keyword of POI Name";
// With up to this many POIs for the typed text the list opens by itself.
constexpr int kOpenLimit = 6;
constexpr int kMinimumLength = 0;
constexpr int kNameFromFifth = 1;
constexpr std::size_t kPairWidth = 2;
constexpr std::size_t kMapDigits = 4;
constexpr LPCTSTR kResultStart = u"Y!";
constexpr char16_t kResultEnd = u'!';

}  // namespace

CPoiKeywordDlg::CPoiKeywordDlg(CWnd* parent, std::span<CFile* const> files, std::span<const CString> mapTexts,
                               const CString& /*categoryName*/, std::span<const std::int32_t> pairs,
                               std::int32_t* recordKey, int* part, int* feature, int* sourceIndex, CString* resultText,
                               int* back)
    : CKeypadDlg(parent),
      files_(files),
      mapTexts_(mapTexts),
      pairs_(pairs),
      recordKey_(recordKey),
      part_(part),
      feature_(feature),
      sourceIndex_(sourceIndex),
      resultText_(resultText),
      back_(back) {}

CPoiKeywordDlg::~CPoiKeywordDlg() = default;

BOOL CPoiKeywordDlg::OnInitDialog() {
  CKeypadDlg::OnInitDialog();
  keyboard.page = COnScreenKeyboard::kLetterPage;
  keyboard.flags[COnScreenKeyboard::kFlagText] = 0;
  keyboard.flags[COnScreenKeyboard::kFlagBack] = 0;
  AttachKeyboard(kTitle);
  // Cleared at the start, so cancelling from the keypad itself leaves 0 and only the pick list can
  // report a step back.
  if (back_) *back_ = 0;
  typed_.Empty();
  ReadRecords();
  MatchTypedText();
  return FALSE;
}

// The category's block in every map that holds it; a record naming no usable feature is
// not offered.
void CPoiKeywordDlg::ReadRecords() {
  CWaitCursor wait;
  std::vector<CString> list;
  // One slot per open map, zero for a map that is skipped, so that a map number taken from an
  // entry indexes this vector directly.
  baseKeys_.assign(files_.size(), 0);
  for (std::size_t map = 0; map < files_.size() && map < mapTexts_.size(); ++map) {
    // Map 2, for example, uses pairs_[4] and pairs_[5]; a zero second value means there is nothing
    // to read from that map.
    const std::size_t at = map * kPairWidth;
    if (at + 1 >= pairs_.size() || pairs_[at + 1] == 0 || !files_[map]) continue;
    const std::int64_t start = kavio::inx::PoiSectionStart(kavio::NarrowPoiText(mapTexts_[map].str()));
    if (start < 0) continue;
    CFileSource source(*files_[map]);
    const std::optional<kavio::inx::PoiBlock> block =
        kavio::inx::ReadPoiBlock(source, start, pairs_[at], pairs_[at + 1]);
    if (!block) continue;
    baseKeys_[map] = block->baseKey;
    // The map number goes into the entry itself, because sorting mixes the maps and TakeResult
    // must still find the record's own base key.
    for (const std::string& record : block->records) list.push_back(kavio::PoiListEntry(static_cast<int>(map), record));
  }
  sorted_ = kavio::SortPoiEntries(std::move(list));
}

void CPoiKeywordDlg::OnTextChanged() {
  CKeypadDlg::OnTextChanged();
  typed_ = keyboard.text;
  typed_.MakeUpper();
  CWaitCursor wait;
  MatchTypedText();
}

void CPoiKeywordDlg::MatchTypedText() {
  candidates_ = kavio::PoiCandidates(typed_.str(), sorted_.entries);
  // Posted, so that the list opens once the keypad has shown or the key has been handled.
  if (keyboard.UpdateForCandidates(sorted_.entries, static_cast<int>(candidates_.size()), kOpenLimit, kMinimumLength,
                                   kNameFromFifth))
    PostMessage(WM_COMMAND, IDOK, 0);
}

void CPoiKeywordDlg::OnOK() {
  // Without candidates OK does nothing and the keypad stays open for other text.
  if (!candidates_.empty()) ChooseFromList();
}

void CPoiKeywordDlg::ChooseFromList() {
  CPickListDlg list(this, candidates_.data());
  list.title = kTitle;
  list.count = static_cast<int>(candidates_.size());
  list.extraButton = 1;
  // The row is checked before it is used as an index. TakeResult gets a reference into
  // candidates_, so CleanUp, which empties that vector, has to wait until it has returned.
  if (list.DoModal() == IDOK && list.selected >= 0 && list.selected < list.count &&
      TakeResult(candidates_[static_cast<std::size_t>(list.selected)])) {
    CleanUp();
    CKeypadDlg::OnOK();
    return;
  }
  // Reached when the list was left and also when the chosen name gave no feature; both cancel the
  // keypad, and `back` tells whether the extra button was pressed.
  if (back_) *back_ = list.extraPressed ? 1 : 0;
  OnCancel();
}

// The first entry of the name in the order the format's sort leaves equal names.
bool CPoiKeywordDlg::TakeResult(const CString& name) {
  const std::vector<std::size_t> order = kavio::ExchangeOrderOfName(sorted_, name.str());
  if (order.empty()) return false;
  const CString& entry = sorted_.entries[order.front()];
  const int map = kavio::PoiEntryMap(entry);
  if (map < 0 || static_cast<std::size_t>(map) >= baseKeys_.size()) return false;
  // The first four characters of the entry hold the map number; the record proper starts after
  // them.
  const std::optional<kavio::inx::PoiFeature> feature = kavio::inx::PoiRecordFeature(
      baseKeys_[static_cast<std::size_t>(map)], kavio::NarrowPoiText(entry.str().substr(kMapDigits)));
  if (!feature) return false;
  // Outputs are written only after the last check, so a failure leaves all of them untouched. A
  // null pointer skips that output. The name CAFE gives "Y!CAFE!".
  if (resultText_) *resultText_ = kResultStart + name + kResultEnd;
  if (sourceIndex_) *sourceIndex_ = map;
  if (recordKey_) *recordKey_ = feature->recordKey;
  if (part_) *part_ = feature->part;
  if (feature_) *feature_ = feature->feature;
  return true;
}

void CPoiKeywordDlg::OnCancel() {
  CleanUp();
  CKeypadDlg::OnCancel();
}

void CPoiKeywordDlg::CleanUp() {
  sorted_ = {};
  candidates_.clear();
  baseKeys_.clear();
}
