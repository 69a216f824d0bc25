#include "address/contact_name_dlg.h"

#include "address/contact_names.h"
#include "address/name_candidates.h"
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "frame/pick_list_dlg.h"
#include "places/contact_position.h"
#include "places/contact_store.h"

namespace {

constexpr LPCTSTR kTitle = u"Contacts name";
constexpr LPCTSTR kNoContacts = u"No contact entry found.";
constexpr LPCTSTR kContactsFolder = u"\\Contacts\\";
constexpr LPCTSTR kLineBreak = u"\r\n";
constexpr LPCTSTR kAddressTitle = u"Select Address";
constexpr LPCTSTR kHomeRow = u"Home Address";
constexpr LPCTSTR kWorkRow = u"Work Address";
constexpr int kHomeChoice = 0;
constexpr int kOpenLimit = 6;
constexpr int kMinimumLength = 0;
constexpr int kWholeName = 3;

bool HasNoPlace(const platform::ContactAddress& address, const CString& positionPart) {
  return address.postalCode.IsEmpty() && address.city.IsEmpty() && positionPart.IsEmpty();
}

// The point of a position part as the view's point text; a part that holds none gives "".
CString PointTextOf(const CString& part, char16_t kind) {
  BinPoint point{};
  if (!kavio::ReadPositionPart(part, kind, point)) return {};
  return CMapView::FormatPointText(point);
}

}  // namespace

CContactNameDlg::CContactNameDlg(CWnd* parent, CString* name, CString* street, CString* city, CString* state,
                                 CString* postalCode, CString* position, UINT* noAddress)
    : CKeypadDlg(parent),
      name_(name),
      street_(street),
      city_(city),
      state_(state),
      postalCode_(postalCode),
      position_(position),
      noAddress_(noAddress) {}

CContactNameDlg::~CContactNameDlg() = default;

BOOL CContactNameDlg::OnInitDialog() {
  CKeypadDlg::OnInitDialog();
  keyboard.page = COnScreenKeyboard::kLetterPage;
  keyboard.flags[COnScreenKeyboard::kFlagText] = 0;
  keyboard.flags[COnScreenKeyboard::kFlagBack] = 0;
  *noAddress_ = 0;
  AttachKeyboard(kTitle);
  // The store has no log-on step: a folder that can be listed is open.
  if (!folder_.Open()) {
    Leave(kContactFolderUnusable);
    return FALSE;
  }
  for (CString* text : {name_, street_, city_, state_, postalCode_, position_}) text->Empty();
  TellUnreadableCards();
  list_ = kavio::SortContactNames(folder_.Contacts());
  if (list_.names.empty()) {
    Leave(kNoContacts);
    return FALSE;
  }
  OfferCandidates();
  return FALSE;
}

// Once per opening, one message for every card file that could not be read, so that no
// contact is left out without a word.
void CContactNameDlg::TellUnreadableCards() {
  if (folder_.Unreadable().empty()) return;
  CString paths;
  for (const std::string& name : folder_.Unreadable())
    paths += (paths.IsEmpty() ? CString() : CString(kLineBreak)) + kContactsFolder + CString::FromUtf8(name);
  ShowUnreadableFile(paths);
}

void CContactNameDlg::Leave(LPCTSTR message) {
  ShowMessageBox(message, 1, 0, 0);
  EndKeypad(IDCANCEL);
}

void CContactNameDlg::OnTextChanged() {
  CKeypadDlg::OnTextChanged();
  OfferCandidates();
}

// Every contact is a candidate of its own, equal names too; the keys follow every name, not
// only the first candidates. Posted, so that the list opens once the keypad has shown or the
// key has been handled.
void CContactNameDlg::OfferCandidates() {
  candidates_ =
      kavio::MatchCandidateIndices(keyboard.text.str(), list_.names, kavio::NameField::kWhole, kavio::Repeats::kKeep);
  if (keyboard.UpdateForCandidates(list_.names, static_cast<int>(candidates_.size()), kOpenLimit, kMinimumLength,
                                   kWholeName))
    PostMessage(WM_COMMAND, IDOK, 0);
}

void CContactNameDlg::OnOK() {
  if (!keyboard.flags[COnScreenKeyboard::kFlagForward]) return;
  const std::vector<CString> rows = kavio::ContactRows(list_, folder_.Contacts(), candidates_);
  CPickListDlg list(this, rows.data());
  list.title = kTitle;
  list.count = static_cast<int>(rows.size());
  list.extraButton = 1;
  if (list.DoModal() != IDOK || list.selected < 0 || list.selected >= list.count) {
    if (!list.extraPressed) {
      EndKeypad(IDCANCEL);
      return;
    }
    // The list gave the caption back to the program; the keypad shows its own again.
    keyboard.SetTitle(kTitle);
    StartTitleTimer();
    return;
  }
  const platform::Contact& contact =
      folder_.Contacts()[list_.contacts[candidates_[static_cast<size_t>(list.selected)]]];
  if (!ReadContactAddress(contact.id)) {
    EndKeypad(IDCANCEL);
    return;
  }
  if (position_->IsEmpty() && city_->IsEmpty() && postalCode_->IsEmpty()) *noAddress_ = 1;
  chosen = contact.id;
  EndKeypad(IDOK);
}

BOOL CContactNameDlg::ReadContactAddress(const platform::ContactId& id) {
  const platform::Contact* contact = folder_.Find(id);
  if (!contact) return FALSE;
  *name_ = kavio::PlaceFieldText(contact->fileAs);
  WriteAddress(contact->home);
  CString position = contact->position;
  const kavio::PositionParts parts = kavio::SplitPositionText(position.Trim());
  if (HasNoPlace(contact->home, parts.home)) {
    WriteAddress(contact->work);
    *position_ = PointTextOf(parts.work, kavio::kWorkPart);
    return TRUE;
  }
  if (HasNoPlace(contact->work, parts.work)) {
    *position_ = PointTextOf(parts.home, kavio::kHomePart);
    return TRUE;
  }
  const int choice = PickListRow(this, kAddressTitle, {kHomeRow, kWorkRow});
  if (choice == CPickListDlg::kNoChoice) return FALSE;
  if (choice == kHomeChoice) {
    *position_ = PointTextOf(parts.home, kavio::kHomePart);
  } else {
    WriteAddress(contact->work);
    *position_ = PointTextOf(parts.work, kavio::kWorkPart);
  }
  return TRUE;
}

void CContactNameDlg::WriteAddress(const platform::ContactAddress& address) {
  *street_ = kavio::PlaceFieldText(address.street);
  *city_ = kavio::PlaceFieldText(address.city);
  *state_ = kavio::PlaceFieldText(address.state);
  *postalCode_ = kavio::PlaceFieldText(address.postalCode);
}
