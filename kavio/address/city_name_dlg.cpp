#include "address/city_name_dlg.h"

#include "address/name_candidates.h"
#include "address/region_selector.h"
#include "frame/pick_list_dlg.h"

namespace {

constexpr LPCTSTR kTitle = u"City Name";
constexpr int kOpenLimit = 6;
constexpr int kMinimumLength = 0;
constexpr int kWholeName = 3;

}  // namespace

CCityNameDlg::CCityNameDlg(CWnd* parent) : CKeypadDlg(parent) {}

CCityNameDlg::~CCityNameDlg() = default;

BOOL CCityNameDlg::OnInitDialog() {
  CKeypadDlg::OnInitDialog();
  keyboard.page = COnScreenKeyboard::kLetterPage;
  keyboard.flags[COnScreenKeyboard::kFlagText] = 0;
  keyboard.flags[COnScreenKeyboard::kFlagBack] = 1;
  backFlag = 0;
  typed_.Empty();
  AttachKeyboard(kTitle);
  names_.clear();
  CRegionSelector selector;
  selector.LoadRegionPlaceNames(static_cast<int>(countryIndex), static_cast<int>(regionIndex), names_);
  kavio::SortUnique(names_);
  if (!names_.empty()) MatchTypedText();
  return FALSE;
}

void CCityNameDlg::OnTextChanged() {
  CKeypadDlg::OnTextChanged();
  typed_ = keyboard.text;
  typed_.MakeUpper();
  if (names_.empty()) return;
  MatchTypedText();
}

// The keys follow every name of the region, not only the first candidates, so that a city
// sorted beyond them can still be typed.
void CCityNameDlg::MatchTypedText() {
  candidates_ = kavio::MatchCandidates(typed_.str(), names_, kavio::NameField::kWhole);
  // Posted, so that the list opens once the keypad has shown or the key has been handled.
  if (keyboard.UpdateForCandidates(names_, static_cast<int>(candidates_.size()), kOpenLimit, kMinimumLength,
                                   kWholeName))
    PostMessage(WM_COMMAND, IDOK, 0);
}

void CCityNameDlg::OnOK() {
  if (names_.empty()) {
    result = typed_;
    CKeypadDlg::OnOK();
    return;
  }
  if (keyboard.flags[COnScreenKeyboard::kFlagForward]) ChooseFromList();
}

void CCityNameDlg::ChooseFromList() {
  CPickListDlg list(this, candidates_.data());
  list.title = kTitle;
  list.count = static_cast<int>(candidates_.size());
  list.extraButton = 1;
  if (list.DoModal() == IDOK && list.selected >= 0 && list.selected < list.count) {
    result = candidates_[static_cast<size_t>(list.selected)];
    CKeypadDlg::OnOK();
  } else if (list.extraPressed) {
    // The list gave the caption back to the program; the keypad shows its own again.
    keyboard.SetTitle(kTitle);
    StartTitleTimer();
  } else {
    OnCancel();
  }
}

void CCityNameDlg::OnCancel() {
  backFlag = 0;
  CKeypadDlg::OnCancel();
}

void CCityNameDlg::OnBack() {
  backFlag = 1;
  CKeypadDlg::OnBack();
}
