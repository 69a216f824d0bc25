/*
 * Drives a street keypad from typed text to a resolved street, leaving the source of the names to
 * the derived picker. The sources are loaded first; after that each change of text collects names,
 * drops repeats and those not beginning with the text, and hands the rest to the keyboard.
 * candidates_ and streets_ are filled in step, the one in the picker's form for the keyboard, the
 * other as bare names for the list and for ResolveStreet. After a failure failed_ stops further
 * matching and choosing.
 */
#include "address/street_picker_base.h"

#include <algorithm>
#include <cstdio>

#include "address/index_loaders.h"
#include "address/letter_candidates.h"
#include "address/street_index.h"
#include "frame/pick_list_dlg.h"
#include "frame/utility.h"

namespace {

constexpr const char16_t* kTitle = u"Street Name";
constexpr std::string_view kResultPrefix = "Y!!";
constexpr int kFoldRowLength = 7;
constexpr int kFoldTableLength = 35;
// The keyboard reads a candidate's name from its fifth character.
constexpr std::size_t kMapPrefixLength = 4;

CString Wide(std::string_view narrow) {
  CString text;
  NarrowToCString(std::string(narrow).c_str(), text);
  return text;
}

// The step through unsigned char matters where char is signed: byte 0xC4 would otherwise widen to
// 0xFFC4 and miss its place in the fold table.
char16_t Widened(char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); }

}  // namespace

namespace kavio {

// Only the name is folded, not the typed text. If Ä folds to A, "LEPPA" finds "LEPPÄKATU" in the
// second pass, while a typed Ä matches only in the first, byte for byte. An empty text matches
// every name.
bool StreetBeginsWith(std::string_view name, std::string_view typed) {
  if (name.size() < typed.size()) return false;
  if (name.substr(0, typed.size()) == typed) return true;
  for (std::size_t i = 0; i < typed.size(); ++i)
    if (FoldAccent(Widened(name[i])) != Widened(typed[i])) return false;
  return true;
}

std::vector<unsigned char> FirstBytesFor(char typed) {
  std::vector<unsigned char> bytes{static_cast<unsigned char>(typed)};
  for (int i = 0; i < kFoldTableLength; ++i) {
    const char16_t c = AccentFoldTable[i];
    // The first entry of each row of seven (0, 7, 14, 21, 28) is passed over, and a character
    // above 0xFF cannot be a single first byte.
    if (i % kFoldRowLength == 0 || c > 0xFF || c == Widened(typed) || FoldAccent(c) != Widened(typed)) continue;
    if (std::find(bytes.begin(), bytes.end(), c) == bytes.end()) bytes.push_back(static_cast<unsigned char>(c));
  }
  return bytes;
}

// An empty result means that no second character is typed yet, which tells the caller to read the
// whole block.
std::vector<int> BucketsFor(std::string_view typed) {
  if (typed.size() < 2) return {};
  const int bucket = inx::SecondCharacterBucket(typed);
  // Accented second letters (bytes from 0x80) stand in the first sub-block.
  if (bucket != 0 && FirstBytesFor(typed[1]).size() > 1) return {0, bucket};
  return {bucket};
}

// Map 3 and "OAK" give "   3OAK!". The number must fit four places: a wider one would push the
// name out of the position where StreetOfCandidate cuts.
std::string MapCandidate(int map, std::string_view street) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%4d", map);
  return prefix + std::string(street) + "!";
}

std::string StreetOfCandidate(std::string_view candidate) {
  // The smaller of the two lengths keeps substr from throwing on a text shorter than the prefix;
  // such a text gives an empty street.
  const std::string_view rest = candidate.substr(std::min(candidate.size(), kMapPrefixLength));
  return std::string(rest.substr(0, rest.find('!')));
}

}  // namespace kavio

CStreetPickerBase::CStreetPickerBase(CWnd* parent, CString& typedText, CString& result, int minimumLength,
                                     int fieldMode)
    : CKeypadDlg(parent),
      typedText_(typedText),
      result_(result),
      minimumLength_(minimumLength),
      fieldMode_(fieldMode) {}

BOOL CStreetPickerBase::OnInitDialog() {
  CKeypadDlg::OnInitDialog();
  keyboard.page = COnScreenKeyboard::kLetterPage;
  keyboard.flags[COnScreenKeyboard::kFlagText] = typedText_.IsEmpty() ? 0 : 1;
  keyboard.flags[COnScreenKeyboard::kFlagBack] = 0;
  AttachKeyboard(kTitle);
  // Must come before the edit is filled: that reports a text change, which already collects names
  // from the sources.
  if (!LoadSources()) {
    Cancelled();
    return FALSE;
  }
  typedText_.MakeUpper();
  keyboard.text = typedText_;
  if (CWnd* edit = GetDlgItem(IDC_KEYPAD_EDIT)) edit->SetWindowText(typedText_);
  // Filling the edit may have refreshed and failed already, hence the test of failed_.
  if (!failed_ && Refresh()) PostDone();
  return FALSE;
}

void CStreetPickerBase::OnTextChanged() {
  CKeypadDlg::OnTextChanged();
  if (!failed_ && Refresh()) PostDone();
}

// Setting a typed text in the edit at start reports a change too: the list opens once.
void CStreetPickerBase::PostDone() {
  if (donePosted_) return;
  donePosted_ = true;
  PostMessage(WM_COMMAND, IDOK);
}

bool CStreetPickerBase::Refresh() {
  CString upper = keyboard.text;
  upper.MakeUpper();
  typedText_ = upper;
  const std::string typed =
      WideToNarrowString(std::u16string_view(upper.GetString(), static_cast<std::size_t>(upper.GetLength())));
  std::vector<std::string> names;
  if (!CollectNames(typed, names)) {
    Cancelled();
    return false;
  }
  candidates_.clear();
  streets_.clear();
  for (const std::string& name : names) {
    if (static_cast<int>(candidates_.size()) >= kMaxCandidates) break;
    const std::string street = StreetOf(name);
    // Only the street before is compared, so this needs names sorted by street: of "   0OAK!" and
    // "   2OAK!" the first is kept.
    if (!streets_.empty() && streets_.back() == street) continue;
    if (!kavio::StreetBeginsWith(street, typed)) continue;
    streets_.push_back(street);
    candidates_.push_back(Wide(name));
  }
  const int count = static_cast<int>(candidates_.size());
  return keyboard.UpdateForCandidates(candidates_, count, kOpenLimit, minimumLength_, fieldMode_) != FALSE;
}

void CStreetPickerBase::OnOK() {
  // The posted OK has arrived, so a later change of text may post another.
  donePosted_ = false;
  if (!failed_) Done();
}

void CStreetPickerBase::Done() {
  if (typedText_.IsEmpty() || streets_.empty()) return;
  std::size_t chosen = 0;
  // While optionWord is 0, even a single street goes through the list.
  if (!(optionWord != 0 && streets_.size() == 1)) {
    std::vector<CString> rows;
    for (const std::string& s : streets_) rows.push_back(Wide(s));
    CPickListDlg list(this, rows.data());
    list.title = kTitle;
    list.count = static_cast<int>(rows.size());
    list.extraButton = 1;
    const INT_PTR answer = list.DoModal();
    if (list.extraPressed) {
      StartTitleTimer();
      return;
    }
    if (answer != IDOK || list.selected == CPickListDlg::kNoChoice) {
      Cancelled();
      return;
    }
    chosen = static_cast<std::size_t>(list.selected);
  }
  bool resolved = false;
  {
    CWaitCursor wait;
    resolved = ResolveStreet(streets_[chosen]);
  }
  if (!resolved) {
    Cancelled();
    return;
  }
  result_ = Wide(std::string(kResultPrefix) + streets_[chosen]);
  EndKeypad(IDOK);
}

// Refused shows nothing, yet a caller that fails on it still ends the picker, then without a
// message.
void CStreetPickerBase::ShowDamage(kavio::inx::Damage damage) {
  if (damage != kavio::inx::Damage::None && damage != kavio::inx::Damage::Refused) ShowIndexMessages(*this, {damage});
}

void CStreetPickerBase::Cancelled() {
  // Set before the message is handled, so that text changes or an OK arriving in between do
  // nothing.
  failed_ = true;
  PostMessage(WM_COMMAND, IDCANCEL);
}
