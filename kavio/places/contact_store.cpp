#include "places/contact_store.h"

#include <algorithm>
#include <cstdint>

#include "frame/message_box.h"
#include "frame/point_text.h"
#include "places/contact_position.h"

namespace {

constexpr char16_t kFieldSeparator = u'!';
constexpr char16_t kBlank = u' ';
// A label starts with its kind, "N!", before the found place's fields.
constexpr int kLabelKindLength = 2;

// The text up to the next field separator from `from`; `from` moves past the separator, or
// to the end when there is none.
CString TakeField(const CString& text, int& from) {
  if (from >= text.GetLength()) return {};
  const int separator = text.Find(kFieldSeparator, from);
  const int end = separator < 0 ? text.GetLength() : separator;
  CString field = text.Mid(from, end - from);
  from = separator < 0 ? text.GetLength() : separator + 1;
  return field;
}

// The point of "y, x"; 0, 0 for a text that is not two numbers or names no place in the world.
void ReadPoint(const CString& text, int32_t& y, int32_t& x) {
  BinPoint point{0, 0};
  kavio::ReadPointText(text, point);
  y = point.y;
  x = point.x;
}

CString Capitalised(CString word) {
  if (!word.IsEmpty()) word.SetAt(0, CString(word[0]).MakeUpper()[0]);
  return word;
}

CString Trimmed(CString text) { return text.Trim(); }

// "city, state postal-code": the city before the comma; after it the state up to the first
// blank and the code behind it. A rest without a blank is the postal code alone: a found
// place without a state writes "city, code".
void SplitCityField(const CString& field, CString& city, CString& state, CString& postalCode) {
  const int comma = field.Find(u',');
  city = Trimmed(comma < 0 ? field : field.Left(comma));
  state.Empty();
  postalCode.Empty();
  if (comma < 0) return;
  // The blank behind a state stays: "city, state " has a state and no code.
  CString rest = field.Mid(comma + 1);
  rest.TrimLeft();
  const int blank = rest.Find(kBlank);
  if (blank < 0) {
    postalCode = rest;
    return;
  }
  state = rest.Left(blank);
  postalCode = Trimmed(rest.Mid(blank + 1));
}

CString JoinedDisplayName(const CString& last, const CString& first) {
  if (last.IsEmpty()) return first;
  if (first.IsEmpty()) return last;
  return last + u", " + first;
}

bool HoldsIgnoringCase(CString text, CString part) { return text.MakeUpper().Find(part.MakeUpper()) >= 0; }

}  // namespace

void CContactStore::ParseLabel(const CString& label) {
  this->label = label;
  const CString fields = label.Mid(std::min(kLabelKindLength, label.GetLength()));
  int at = 0;
  name = TakeField(fields, at);
  street = TakeField(fields, at);
  const CString cityField = TakeField(fields, at);
  house = TakeField(fields, at);
  pointText = fields.Mid(at);
  SplitCityField(cityField, city, state, postalCode);
  ReadPoint(pointText, y, x);
}

CContactStore::NameParts CContactStore::SplitName(const CString& name) {
  const CString whole = Trimmed(name);
  NameParts parts;
  const int comma = whole.Find(u',');
  if (comma >= 0) {
    parts.last = Trimmed(whole.Left(comma));
    const CString rest = Trimmed(whole.Mid(comma + 1));
    const int blank = rest.Find(kBlank);
    parts.first = blank < 0 ? rest : rest.Left(blank);
    if (blank >= 0) parts.middle = Trimmed(rest.Mid(blank + 1));
  } else {
    const int firstBlank = whole.Find(kBlank);
    const int lastBlank = whole.ReverseFind(kBlank);
    if (firstBlank < 0) {
      parts.first = Capitalised(whole);
      parts.fileAs = whole;
      return parts;
    }
    parts.first = whole.Left(firstBlank);
    parts.last = Trimmed(whole.Mid(lastBlank + 1));
    if (lastBlank > firstBlank) parts.middle = Trimmed(whole.Mid(firstBlank + 1, lastBlank - firstBlank - 1));
  }
  parts.first = Capitalised(parts.first);
  parts.middle = Capitalised(parts.middle);
  parts.last = Capitalised(parts.last);
  parts.fileAs = JoinedDisplayName(parts.last, parts.first);
  return parts;
}

BOOL CContactStore::Logon() {
  folder_.emplace();
  if (folder_->Open()) return TRUE;
  folder_.reset();
  ShowMessageBox(kContactFolderUnusable, 1, 0, 0);
  return FALSE;
}

void CContactStore::Logoff() { folder_.reset(); }

// The contact to update after the user's yes, or none for a new one: a card of an older
// version is never rewritten, so "update" of it makes a new card.
const platform::Contact* CContactStore::ChooseCard(const CString& fileAs) const {
  const std::vector<const platform::Contact*> found = folder_->FindByDisplayName(fileAs, false);
  if (found.empty()) return nullptr;
  const CString question = u"Contact \"" + fileAs + u"\" already exist, Would you like to UPDATE this contact?";
  if (AskYesNo(question, 0) != kYes) return nullptr;
  return found.front()->writable ? found.front() : nullptr;
}

void CContactStore::WriteFields(platform::Contact& contact, const NameParts& parts) const {
  contact.fileAs = parts.fileAs;
  contact.firstName = parts.first;
  contact.middleName = parts.middle;
  contact.lastName = parts.last;
  contact.home.street = Trimmed(house + kBlank + street);
  contact.home.city = city;
  contact.home.state = state;
  contact.home.postalCode = postalCode;
  // A label without a point names no place on the map: the stored position stays as it is.
  if (y != 0 || x != 0) contact.position = kavio::UpdatePositionText(contact.position, kavio::kHomePart, y, x);
}

BOOL CContactStore::SaveContact() {
  if (!folder_) return FALSE;
  const NameParts parts = SplitName(name);
  const platform::Contact* old = ChooseCard(parts.fileAs);
  platform::Contact contact = old ? *old : platform::Contact{};
  WriteFields(contact, parts);
  if (old ? folder_->Save(contact) : folder_->Add(contact)) return TRUE;
  ShowMessageBox(kContactNotSaved, 1, 0, 0);
  return FALSE;
}

BOOL CContactPositionWriter::StorePosition(int32_t y, int32_t x, const CString& displayName,
                                           const CString& addressText) {
  if (y == 0 && x == 0) return FALSE;
  platform::ContactFolder folder;
  if (!folder.Open()) {
    ShowMessageBox(kContactFolderUnusable, 1, 0, 0);
    return FALSE;
  }
  for (const platform::Contact* found : folder.FindByDisplayName(displayName, true)) {
    if (!found->writable) continue;
    char16_t part = 0;
    if (HoldsIgnoringCase(found->home.street, addressText))
      part = kavio::kHomePart;
    else if (HoldsIgnoringCase(found->work.street, addressText))
      part = kavio::kWorkPart;
    else
      continue;
    platform::Contact contact = *found;
    contact.position = kavio::UpdatePositionText(contact.position, part, y, x);
    if (folder.Save(contact)) return TRUE;
    ShowMessageBox(kContactNotSaved, 1, 0, 0);
    return FALSE;
  }
  return FALSE;
}
