/*
 * Runs the favorites picker over a copy of the book held in memory. Opening loads the entries and
 * builds the names and deletion marks beside them, so one index means the same favorite in all
 * three. Each text change filters the names, and a short enough list posts IDOK, which opens the
 * pick list. A choice then either fills the caller's point or marks a favorite deleted. The book
 * itself is rewritten only on the way out, in Close.
 */
#include "places/favorites_dlg.h"

#include <algorithm>
#include <optional>

#include "address/letter_candidates.h"
#include "frame/message_box.h"
#include "frame/pick_list_dlg.h"
#include "places/user_files.h"
#include "places/waypoint_book.h"

namespace {

constexpr LPCTSTR kTitle = u"Select a Favorite";
constexpr LPCTSTR kNoFavorites = u"No favorites found";
constexpr LPCTSTR kDeleteQuestion = u"Do you want to delete this favorite?";
constexpr int kOpenLimit = 6;
constexpr int kMinimumLength = 0;
constexpr int kWholeName = 3;

}  // namespace

namespace kavio {

bool FavoriteNameMatches(std::u16string_view name, std::u16string_view typed) {
  // Without this check the comparison would stop at the end of a shorter name, and "AB" would
  // match a typed "ABC". An empty typed text matches every name.
  if (name.size() < typed.size()) return false;
  const std::u16string_view prefix = name.substr(0, typed.size());
  // The plain comparison comes first because folding changes only the name: a typed "É" equals the
  // name's own "É" but not its folded "E".
  if (prefix == typed) return true;
  return std::equal(prefix.begin(), prefix.end(), typed.begin(),
                    [](char16_t ch, char16_t want) { return UpperFolded(ch) == want; });
}

std::vector<std::size_t> ListFavorites(std::span<const CString> names, const std::vector<bool>& deleted,
                                       std::u16string_view typed) {
  std::vector<std::size_t> listed;
  // The limit counts matches, not names looked at, so a typed beginning still reaches favorites
  // far down a long book.
  for (std::size_t i = 0; i < names.size() && listed.size() < kMaxListedFavorites; ++i) {
    if (i < deleted.size() && deleted[i]) continue;
    if (FavoriteNameMatches(names[i].str(), typed)) listed.push_back(i);
  }
  return listed;
}

}  // namespace kavio

CFavoritesDlg::CFavoritesDlg(CWnd* parent, const CString& bookPath, UINT mode, int32_t* latitude, int32_t* longitude)
    : CKeypadDlg(parent), bookPath_(bookPath), mode_(mode), latitude_(latitude), longitude_(longitude) {}

CFavoritesDlg::~CFavoritesDlg() = default;

BOOL CFavoritesDlg::OnInitDialog() {
  CKeypadDlg::OnInitDialog();
  keyboard.page = COnScreenKeyboard::kLetterPage;
  keyboard.flags[COnScreenKeyboard::kFlagText] = 0;
  keyboard.flags[COnScreenKeyboard::kFlagBack] = 1;
  // Cleared before the book is loaded, so that every early exit leaves the caller with 0, 0.
  ClearPoint();
  back = 0;
  AttachKeyboard(kTitle);
  CWaypointBook book(bookPath_, entries_);
  switch (book.Load()) {
    case BookLoad::kMissing: Leave(kNoFavorites); return FALSE;
    case BookLoad::kFailed: Close(IDCANCEL); return FALSE;
    case BookLoad::kRead: break;
  }
  if (entries_.empty()) {
    Leave(kNoFavorites);
    return FALSE;
  }
  names_.reserve(entries_.size());
  for (const std::string& entry : entries_) names_.push_back(kavio::BookEntryNameText(entry));
  deleted_.assign(entries_.size(), false);
  liveNames_ = names_;
  ListNames();
  return FALSE;
}

void CFavoritesDlg::OnTextChanged() {
  CKeypadDlg::OnTextChanged();
  ListNames();
}

// The keys follow every favorite left, not only the listed ones, so that typing reaches the
// names past the longest list. Posted, so that the list opens once the keypad has shown or
// the key has been handled.
void CFavoritesDlg::ListNames() {
  // Matching folds only the names, so the typed text has to be upper case before it is compared.
  CString typed = keyboard.text;
  typed.MakeUpper();
  listed_ = kavio::ListFavorites(names_, deleted_, typed.str());
  listedNames_.clear();
  for (std::size_t entry : listed_) listedNames_.push_back(names_[entry]);
  if (keyboard.UpdateForCandidates(liveNames_, static_cast<int>(listedNames_.size()), kOpenLimit, kMinimumLength,
                                   kWholeName))
    PostMessage(WM_COMMAND, IDOK, 0);
}

void CFavoritesDlg::OnOK() {
  // IDOK arrives both from the message ListNames posts and from the keypad, and does nothing while
  // the forward flag is clear.
  if (!keyboard.flags[COnScreenKeyboard::kFlagForward]) return;
  CPickListDlg list(this, listedNames_.data());
  list.title = kTitle;
  list.count = static_cast<int>(listedNames_.size());
  list.extraButton = 1;
  // The extra button is the list's back key: it ends with IDOK, back set and the point still 0, 0.
  // Any other end without a valid row cancels.
  if (list.DoModal() != IDOK || list.selected < 0 || list.selected >= list.count) {
    if (list.extraPressed) {
      back = 1;
      Close(IDOK);
    } else {
      OnCancel();
    }
    return;
  }
  // The selected row counts within the filtered list: with listed_ holding 4 and 7, row 1 is entry
  // 7.
  const std::size_t entry = listed_[static_cast<std::size_t>(list.selected)];
  if (mode_ == kDeleteMode) {
    AskDelete(entry);
    return;
  }
  Close(TakePick(entry) ? IDOK : IDCANCEL);
}

// The picker stays open after each answer, the deleted name gone from its list, so that one
// visit can delete several favorites with a single rewrite of the book.
void CFavoritesDlg::AskDelete(std::size_t entry) {
  if (AskYesNo(kDeleteQuestion, 0) == kYes) MarkDeleted(entry);
  // The list and the question gave the caption back to the program.
  keyboard.SetTitle(kTitle);
  StartTitleTimer();
  ListNames();
}

// The entry is only marked, since erasing it would shift the indexes that listed_ and the parallel
// vectors share. liveNames_ is packed anew, so its places are not entry numbers.
void CFavoritesDlg::MarkDeleted(std::size_t entry) {
  deleted_[entry] = true;
  bookChanged_ = true;
  liveNames_.clear();
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (!deleted_[i]) liveNames_.push_back(names_[i]);
}

BOOL CFavoritesDlg::TakePick(std::size_t entry) {
  const std::optional<kavio::BookPoint> point = kavio::ParseWaypointPoint(entries_[entry]);
  if (!point) {
    ShowMessageBox(kavio::kFavoritesDatabaseError, 1, 0, 0);
    return FALSE;
  }
  *latitude_ = point->y;
  *longitude_ = point->x;
  pickedName = names_[entry];
  return TRUE;
}

// The keypad's back key steps back to the menu the picker came from, as the list's does.
void CFavoritesDlg::OnBack() {
  ClearPoint();
  back = 1;
  Close(IDOK);
}

void CFavoritesDlg::OnCancel() {
  ClearPoint();
  Close(IDCANCEL);
}

void CFavoritesDlg::Leave(LPCTSTR message) {
  ShowMessageBox(message, 1, 0, 0);
  OnCancel();
}

// Cancelling does not undo confirmed deletions, as every exit writes them here. A failed rewrite
// is reported, but the dialog still ends with the given result.
void CFavoritesDlg::Close(int result) {
  if (bookChanged_) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (!deleted_[i]) kept.push_back(entries_[i]);
    if (!ReplaceWaypointBook(bookPath_, kept)) ShowMessageBox(kavio::kFavoritesDatabaseError, 1, 0, 0);
    bookChanged_ = false;
  }
  EndKeypad(result);
}

void CFavoritesDlg::ClearPoint() {
  *latitude_ = 0;
  *longitude_ = 0;
}
