/*
 * Runs the keypad on which the user picks a street that crosses an already chosen one. Opening the
 * dialog gathers the cross streets once, sorted by name; each change of text then narrows them to
 * candidates, and OK offers those in a pick list. The chosen name is turned back into its entry,
 * the entry into a record and a node, and the node into a point. Name and point are written only
 * after that point was found, so a failed lookup writes neither.
 */
#include "address/street_name_dlg.h"

#include <algorithm>

#include "address/cross_streets.h"
#include "address/name_candidates.h"
#include "frame/pick_list_dlg.h"

namespace {

constexpr LPCTSTR kTitle = u"Cross Street Name";
constexpr LPCTSTR kListTitle = u"Street Name";
constexpr int kOpenAtOnce = 6;
constexpr int kMinimumLength = 0;
constexpr int kFieldBeforeBang = 2;

}  // namespace

// A null `records` makes the count 0, so CrossingPoint then refuses a record number from 0 up
// instead of indexing the missing array.
CStreetNameDlg::CStreetNameDlg(CWnd* parent, Geodexer* reader, RouteContext* router, const CString& ownName,
                               const RouteRecord* records, int count, BinPoint* point, CString* resultName,
                               UINT* statusWord)
    : CKeypadDlg(parent),
      reader_(reader),
      router_(router),
      ownName_(ownName),
      records_(records),
      count_(records ? std::max(count, 0) : 0),
      point_(point),
      resultName_(resultName),
      statusWord_(statusWord) {}

CStreetNameDlg::~CStreetNameDlg() = default;

// Street names are letters, so the keyboard opens on its letter page; every key and Back stay
// enabled as constructed.
BOOL CStreetNameDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  keyboard.page = COnScreenKeyboard::kLetterPage;
  AttachKeyboard(kTitle);
  // Back also ends with IDOK and writes nothing, so an empty name is what tells it from a choice.
  if (resultName_) resultName_->Empty();
  crossStreets_ = kavio::FindCrossStreets(reader_, router_, records_, count_, ownName_);
  // By name, each name's first crossing first: the list's first entry of a name is the one used.
  std::stable_sort(crossStreets_.begin(), crossStreets_.end(), [](const CString& a, const CString& b) {
    return kavio::CrossStreetName(a) < kavio::CrossStreetName(b);
  });
  // Only neighbouring entries equal as a whole are dropped: "OAK!3" and "OAK!7" both stay, a
  // second "OAK!3" directly behind the first goes.
  crossStreets_.erase(std::unique(crossStreets_.begin(), crossStreets_.end()), crossStreets_.end());
  // Posted, not called, so that the list opens from the message loop after the dialog has finished
  // its start.
  if (UpdateCandidates()) PostMessage(WM_COMMAND, IDOK);
  return FALSE;
}

BOOL CStreetNameDlg::UpdateCandidates() {
  candidates_ = kavio::MatchCandidates(keyboard.text.str(), crossStreets_, kavio::NameField::kBeforeBang);
  return keyboard.UpdateForCandidates(candidates_, static_cast<int>(candidates_.size()), kOpenAtOnce, kMinimumLength,
                                      kFieldBeforeBang);
}

void CStreetNameDlg::OnTextChanged() {
  CKeypadDlg::OnTextChanged();
  // The answer is ignored here: the list opens by itself only at the start, and after typing it
  // waits for OK.
  UpdateCandidates();
}

void CStreetNameDlg::OnOK() {
  if (candidates_.empty()) return;
  CPickListDlg list(this, candidates_.data());
  list.title = kListTitle;
  list.count = static_cast<int>(candidates_.size());
  list.extraButton = 1;
  const INT_PTR result = list.DoModal();
  // The index is checked even after IDOK because it goes straight into candidates_.
  if (result != IDOK || list.selected < 0 || list.selected >= list.count) {
    if (statusWord_) *statusWord_ = list.extraPressed ? 1 : 0;
    OnCancel();
    return;
  }
  const CString& chosen = candidates_[static_cast<size_t>(list.selected)];
  BinPoint crossing{};
  // Without a point the keypad stays open for another choice.
  if (!CrossingPoint(chosen, crossing)) {
    StartTitleTimer();
    return;
  }
  if (resultName_) *resultName_ = chosen;
  if (point_) *point_ = crossing;
  EndKeypad(IDOK);
}

// Back is read as OK with nothing chosen: the caller cleared its results before.
void CStreetNameDlg::OnBack() { EndKeypad(IDOK); }

// Several entries may share the name; the first one decides, so "OAK!3" standing before "OAK!7"
// gives the crossing of "OAK!3".
bool CStreetNameDlg::CrossingPoint(const CString& name, BinPoint& out) const {
  const auto entry = std::find_if(crossStreets_.begin(), crossStreets_.end(),
                                  [&](const CString& e) { return kavio::CrossStreetName(e) == name; });
  int record = 0, node = 0;
  if (entry == crossStreets_.end() || !kavio::CrossStreetPlace(*entry, record, node)) return false;
  if (record >= count_ || !reader_) return false;
  const RouteRecord& r = records_[record];
  // The reader is handed the first four 32-bit words of the record, so this depends on RouteRecord
  // beginning with them.
  const auto* w = reinterpret_cast<const uint32_t*>(&r);
  BinPoint* points = nullptr;
  const int n = TgxBinFeaturePoints(reader_, w[0], w[1], w[2], w[3], &points);
  if (!points || node >= n) return false;
  out = points[node];
  return true;
}
