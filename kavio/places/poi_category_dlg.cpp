#include "places/poi_category_dlg.h"

#include <utility>

#include "address/index_file.h"
#include "address/poi_names.h"
#include "address/poi_section.h"
#include "frame/pick_list_dlg.h"

namespace {

constexpr LPCTSTR kTitle = u"POI Categories";
// With up to this many categories for the typed text the list opens by itself.
constexpr int kOpenLimit = 72;
constexpr int kMinimumLength = 0;
constexpr int kNameFromFifth = 1;
constexpr std::size_t kPairWidth = 2;

}  // namespace

CPoiCategoryDlg::CPoiCategoryDlg(CWnd* parent, std::span<CFile* const> files, std::span<const CString> mapTexts,
                                 CString* categoryName, CString* typed, std::span<std::int32_t> pairs)
    : CKeypadDlg(parent),
      files_(files),
      mapTexts_(mapTexts),
      categoryName_(categoryName),
      typed_(typed),
      pairs_(pairs) {}

CPoiCategoryDlg::~CPoiCategoryDlg() = default;

BOOL CPoiCategoryDlg::OnInitDialog() {
  CKeypadDlg::OnInitDialog();
  keyboard.page = COnScreenKeyboard::kLetterPage;
  keyboard.flags[COnScreenKeyboard::kFlagText] = 0;
  keyboard.flags[COnScreenKeyboard::kFlagBack] = 0;
  AttachKeyboard(kTitle);
  ReadCategories();
  MatchTypedText();
  return FALSE;
}

// Each map's categories in table order; the sort brings the same name of several maps together.
void CPoiCategoryDlg::ReadCategories() {
  CWaitCursor wait;
  std::vector<CString> list;
  places_.clear();
  for (std::size_t map = 0; map < files_.size() && map < mapTexts_.size(); ++map) {
    const std::int64_t start = kavio::inx::PoiSectionStart(kavio::NarrowPoiText(mapTexts_[map].str()));
    if (start < 0 || !files_[map]) continue;
    CFileSource source(*files_[map]);
    for (const kavio::inx::PoiCategory& category : kavio::inx::ReadPoiCategories(source, start)) {
      list.push_back(kavio::PoiListEntry(static_cast<int>(map), kavio::inx::PoiCategoryEntryText(category)));
      places_.push_back({map, category.x, category.y});
    }
  }
  sorted_ = kavio::SortPoiEntries(std::move(list));
}

void CPoiCategoryDlg::OnTextChanged() {
  CKeypadDlg::OnTextChanged();
  CString text = keyboard.text;
  text.MakeUpper();
  if (typed_) *typed_ = text;
  MatchTypedText();
}

void CPoiCategoryDlg::MatchTypedText() {
  const CString text = typed_ ? *typed_ : CString();
  candidates_ = kavio::PoiCandidates(text.str(), sorted_.entries);
  // Posted, so that the list opens once the keypad has shown or the key has been handled.
  if (keyboard.UpdateForCandidates(sorted_.entries, static_cast<int>(candidates_.size()), kOpenLimit, kMinimumLength,
                                   kNameFromFifth))
    PostMessage(WM_COMMAND, IDOK, 0);
}

void CPoiCategoryDlg::OnOK() {
  if (!candidates_.empty()) ChooseFromList();
}

void CPoiCategoryDlg::ChooseFromList() {
  CPickListDlg list(this, candidates_.data());
  list.title = kTitle;
  list.count = static_cast<int>(candidates_.size());
  list.extraButton = 1;
  if (list.DoModal() == IDOK && list.selected >= 0 && list.selected < list.count) {
    const CString name = candidates_[static_cast<std::size_t>(list.selected)];
    if (categoryName_) *categoryName_ = name;
    SetPairs(name);
    CleanUp();
    CKeypadDlg::OnOK();
  } else if (list.extraPressed) {
    // The list gave the caption back to the program; the keypad shows its own again.
    keyboard.SetTitle(kTitle);
    StartTitleTimer();
  } else {
    OnCancel();
  }
}

// Every entry of the name in the order the format's sort leaves them: where one map holds
// the name twice, its later entry gives the pair.
void CPoiCategoryDlg::SetPairs(const CString& name) {
  for (std::size_t k : kavio::ExchangeOrderOfName(sorted_, name.str())) {
    const BlockPlace& place = places_[sorted_.listPlaces[k]];
    const std::size_t at = place.map * kPairWidth;
    if (at + 1 >= pairs_.size()) continue;
    pairs_[at] = place.x;
    pairs_[at + 1] = place.y;
  }
}

void CPoiCategoryDlg::OnCancel() {
  CleanUp();
  CKeypadDlg::OnCancel();
}

void CPoiCategoryDlg::CleanUp() {
  places_.clear();
  sorted_ = {};
  candidates_.clear();
}
