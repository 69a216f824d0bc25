/*
 * Runs a keypad inside a host dialog, using one set of key windows for the letter, digit and
 * symbol pages and writing into the dialog's edit. Attach comes first: it stores the window handle
 * through which controls are found, and computes the layout that labelling, focus steps and title
 * drawing rely on. A key press reaches OnKey, which changes the edit text and the shared flags;
 * the refresh methods then carry the flags over to the key windows. Hardware keys pass through
 * PreTranslateKey, which moves the focus or sends the dialog the command a tap would send.
 */
#include "address/on_screen_keyboard.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "frame/program_title.h"
#include "resources/resource.h"

namespace {

// 26 letters, then "-" and the space. The label table holds the upper-case set first and the
// lower-case set 28 entries later.
constexpr int kLettersPerCase = 28;
constexpr int kDigitsPerPage = 12;
constexpr int kDigitGridKeys = 12;
constexpr int kGridLetters = 26;
// These are key positions in the digit grid, not digits: the bottom row reads "-", "0" and the
// space or decimal point.
constexpr int kDigitDashKey = 9;
constexpr int kZeroKey = 10;
constexpr int kDecimalPointKey = 11;
// The digit and symbol pages use the keys below this one and hide the rest.
constexpr int kFirstHiddenDigitPageKey = 16;

const char16_t* const kLetterLabels[2 * kLettersPerCase] = {
    u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J", u"K", u"L", u"M", u"N", u"O", u"P", u"Q", u"R", u"S",
    u"T", u"U", u"V", u"W", u"X", u"Y", u"Z", u"-", u" ", u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j",
    u"k", u"l", u"m", u"n", u"o", u"p", u"q", u"r", u"s", u"t", u"u", u"v", u"w", u"x", u"y", u"z", u"-", u" ",
};

// The digit page's twelve labels come first, then those of the symbol page.
const char16_t* const kDigitLabels[2 * kDigitsPerPage] = {
    u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"-", u"0", u" ",
    u".", u",", u"'", u":", u"@", u"_", u"(", u"/", u")", u"*", u"%", u"#",
};

// Layout, in pixels of the dialog's client area.
constexpr int kWideFrom = 241;
constexpr int kTitleLineFrom = 221;
constexpr int kEditX = 2;
constexpr int kEditHeight = 31;
constexpr int kEditMargin = 4;
constexpr int kWideEditSpace = 181;
constexpr int kTitleLineSpace = 242;
constexpr int kTitleLineLift = 2;
constexpr int kEditBelowTitle = 31;
constexpr int kShortEditSpace = 154;

constexpr int kSoftKeyRow = 30;
constexpr int kSoftKeyHeight = 29;
constexpr int kSoftKeyWidth = 89;
constexpr int kMapX = 91;
constexpr int kMapMargin = 182;
constexpr int kForwardOffset = 90;

constexpr int kLetterPitchX = 40;
constexpr int kLetterWidth = 39;
constexpr int kLetterHeight = 29;
constexpr int kShortLetterHeight = 23;
constexpr int kLastRowLift = 31;
constexpr int kDashX = 80;
constexpr int kWideSpaceX = 160;
constexpr int kNarrowSpaceX = 120;
constexpr int kWideDeleteX = 240;
constexpr int kNarrowDeleteX = 160;
constexpr int kWidePageX = 280;
constexpr int kNarrowPageX = 200;
// Two letter pitches less the one-pixel gap: 2 * 40 - 1.
constexpr int kWideGapKeyWidth = 79;

constexpr int kWideDigitWidth = 78;
constexpr int kNarrowDigitWidth = 58;
constexpr int kDigitRowHeightUnit = 29;
constexpr int kDigitRows = 4;
constexpr int kDigitColumns = 3;
constexpr int kShortDigitDivisor = 5;
constexpr int kDigitBottomSpace = 34;

// Each entry is the first column its key covers: key 26 covers 2 and 3, key 27 covers 4 and 5, and
// the last two cover one column each.
constexpr int kWideWidthColumns[] = {2, 4, 6, 7};  // keys 26-29 in the wide layout's last row

constexpr int kTitlePointSize = 146;  // tenths of a point
constexpr int kTitleX = 3;
constexpr COLORREF kTitleColour = RGB(255, 255, 255);

// Both codes lie above the one-byte range of virtual keys, so they cannot collide with an ordinary
// key.
constexpr UINT kCancelDeviceKey = 0xFFFF;
constexpr UINT kTabDeviceKey = 0xFFFE;

int KeyId(int key) { return IDC_KEYPAD_KEY_FIRST + key; }
int KeyOf(int id) { return id - IDC_KEYPAD_KEY_FIRST; }
bool IsKeyId(int id) { return id >= IDC_KEYPAD_KEY_FIRST && id < KeyId(COnScreenKeyboard::kKeyCount); }
bool IsSoftKeyId(int id) { return id == IDC_KEYPAD_BACK || id == IDCANCEL || id == IDOK; }
bool IsArrow(WPARAM vk) { return vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN; }

// Also shows the control, which brings back keys that a digit page had hidden. Sizes that come out
// negative in a small window become zero.
void Place(CWnd* control, int x, int y, int width, int height, const CString& label) {
  if (!control) return;
  control->MoveWindow(x, y, std::max(0, width), std::max(0, height));
  control->SetWindowText(label);
  control->ShowWindow(SW_SHOW);
}

}  // namespace

// Everything starts enabled, the command keys included, until a flag is cleared.
COnScreenKeyboard::COnScreenKeyboard() { std::fill(std::begin(flags), std::end(flags), 1u); }

// A keyboard outliving its dialog's window (a dialog held as a member) leaves the caption
// alone: the shell's title call titles whatever window is in front.
COnScreenKeyboard::~COnScreenKeyboard() {
  if (CWnd::FromHandle(dialog_)) SHSetNavBarText(dialog_, kProgramTitle);
}

// Any nonzero case selects lower case. A key past the space has no character and gives an empty
// text, which OnKey takes as nothing to type.
CString COnScreenKeyboard::LetterLabel(UINT letterCase, int key) {
  if (key < 0 || key >= kLettersPerCase) return {};
  return CString(kLetterLabels[(letterCase ? kLettersPerCase : 0) + key]);
}

// A page that is neither digits nor symbols falls back to the upper-case letters. Key 0 of the
// symbol page is entry 12, ".".
CString COnScreenKeyboard::DigitLabel(UINT page, int key) {
  if (page != kDigitPage && page != kSymbolPage) return LetterLabel(0, key);
  if (key < 0 || key >= kDigitsPerPage) return {};
  return CString(kDigitLabels[(page - 1) * kDigitsPerPage + key]);
}

// Values beyond the symbol page count as the letter page.
UINT COnScreenKeyboard::CurrentPage() const { return page <= kSymbolPage ? page : kLetterPage; }

CWnd* COnScreenKeyboard::Dialog() const { return CWnd::FromHandle(dialog_); }

CWnd* COnScreenKeyboard::Item(int id) const {
  CWnd* dialog = Dialog();
  return dialog ? dialog->GetDlgItem(id) : nullptr;
}

// Gives 0 when nothing in the dialog has the focus; callers treat that as neither a key nor a soft
// key.
int COnScreenKeyboard::FocusedId() const {
  CWnd* focus = CWnd::GetFocus();
  return focus && focus->GetParent() == Dialog() ? focus->GetDlgCtrlID() : 0;
}

// A hidden key counts as disabled, so focus steps pass over it.
bool COnScreenKeyboard::ItemEnabled(int id) const {
  CWnd* item = Item(id);
  return item && item->IsWindowEnabled() && item->IsWindowVisible();
}

void COnScreenKeyboard::FocusItem(int id) {
  if (CWnd* item = Item(id)) item->SetFocus();
}

// The focus leaves before the key is disabled, because a disabled window that keeps the focus
// would swallow the keyboard input. A successor of 0 leaves the focus where it is.
void COnScreenKeyboard::SetEnabled(int id, bool on, int successor) {
  CWnd* item = Item(id);
  if (!item) return;
  if (!on && FocusedId() == id && successor) FocusItem(successor);
  item->EnableWindow(on);
}

// The next letter-page key after `key` that its flag enables, up to the space key; then
// the page key, which nothing disables.
int COnScreenKeyboard::NextEnabledLetter(int key) const {
  for (int next = key + 1; next <= kSpaceKey; ++next) {
    if (flags[next]) return KeyId(next);
  }
  return KeyId(kLetterPageKey);
}

// The order matters: labelling needs the sizes from LayOut, the command refresh needs the soft
// keys to exist, and the title needs to know whether there is a line to paint it on.
void COnScreenKeyboard::Attach(CWnd* dialog, const CString& dialogTitle) {
  dialog_ = dialog->m_hWnd;
  title = dialogTitle;
  pressedId_ = 0;
  CRect client;
  dialog->GetClientRect(client);
  LayOut(client.Width(), client.Height());
  if (OnLetterPage())
    LabelLetterKeys();
  else
    LabelDigitKeys();
  CreateSoftKeys(client.Width(), client.Height());
  RefreshKeys();
  RefreshCommandKeys();
  SetTitle(title);
}

void COnScreenKeyboard::LayOut(int width, int height) {
  width_ = width;
  height_ = height;
  if (CWnd* background = Item(IDC_KEYPAD_BACKGROUND)) background->MoveWindow(0, 0, width, height);
  wide = width >= kWideFrom;
  // Both grids leave two letters for the last row: 3 * 8 or 4 * 6 keys fill the rows above, so Y
  // and Z share it with "-", space, delete and the page key.
  gridRows = wide ? 4 : 5;
  gridColumns = wide ? 8 : 6;
  int editY = kEditX;
  int editHeight = kEditHeight;
  // Negative means that no title is painted in the dialog; the short key heights and the choice of
  // caption depend on it too.
  titleLineY = -1;
  if (wide) {
    editY = (height - kWideEditSpace) / 2 + 1;
  } else if (height >= kTitleLineFrom) {
    // A height of 268 gives (268 - 242) / 2 - 2 = 11 for the title and 42 for the edit.
    titleLineY = (height - kTitleLineSpace) / 2 - kTitleLineLift;
    editY = titleLineY + kEditBelowTitle;
  } else {
    // The edit takes what the keys leave: five rows of 24 and the soft key row of 30 use 150
    // pixels, and 4 more are the gaps above and below it.
    editHeight = height - kShortEditSpace;
  }
  if (CWnd* edit = Item(IDC_KEYPAD_EDIT))
    edit->MoveWindow(kEditX, editY, std::max(0, width - kEditMargin), std::max(0, editHeight));
}

// Faces first: loading them sizes a button to its face, and the layout sizes it again.
void COnScreenKeyboard::CreateSoftKeys(int width, int height) {
  // Drops the buttons of an earlier Attach before new ones take the same ids.
  DeleteSoftKeys();
  const int ids[kSoftKeyCount] = {IDC_KEYPAD_BACK, IDCANCEL, IDOK};
  for (int i = 0; i < kSoftKeyCount; ++i) {
    softKeys_[i] = std::make_unique<CBitmapButton>();
    softKeys_[i]->AutoLoad(static_cast<UINT>(ids[i]), Dialog());
  }
  if (!wide)
    softKeys_[kMapSoftKey]->LoadBitmaps(IDB_NARROW_CANCEL_UP, IDB_NARROW_CANCEL_DOWN, IDB_NARROW_CANCEL_DOWN,
                                        IDB_NARROW_CANCEL_UP);
  const int y = height - kSoftKeyRow;
  softKeys_[kBackSoftKey]->MoveWindow(1, y, kSoftKeyWidth, kSoftKeyHeight);
  // The middle key fills the space between the outer two: at width 240 it is 58 wide, from 91 to
  // 149, and the forward key starts at 150.
  softKeys_[kMapSoftKey]->MoveWindow(kMapX, y, std::max(0, width - kMapMargin), kSoftKeyHeight);
  softKeys_[kForwardSoftKey]->MoveWindow(width - kForwardOffset, y, kSoftKeyWidth, kSoftKeyHeight);
  // The refresh methods do not touch the back key, so its flag takes effect here.
  SetEnabled(IDC_KEYPAD_BACK, flags[kFlagBack] != 0, IDCANCEL);
}

void COnScreenKeyboard::DeleteSoftKeys() {
  for (auto& key : softKeys_) key.reset();
}

// Lays the grid upward from the soft key row, so spare height stays above the keys. The lower keys
// are placed separately because their widths differ between the layouts.
void COnScreenKeyboard::LabelLetterKeys() {
  const int height = !wide && titleLineY < 0 ? kShortLetterHeight : kLetterHeight;
  const int pitch = height + 1;
  // In a wide window 240 high this is 240 - 30 - 4 * 30 = 90; key 10 then stands in column 2 of
  // row 1, at x 80 and y 120.
  const int top = height_ - kSoftKeyRow - gridRows * pitch;
  for (int i = 0; i < kGridLetters; ++i) {
    Place(Key(i), i % gridColumns * kLetterPitchX, top + i / gridColumns * pitch, kLetterWidth, height,
          LetterLabel(letterCase, i));
  }
  // The same line as the last grid row: 240 - 29 - 31 = 180, which is top plus three pitches.
  const int y = height_ - height - kLastRowLift;
  const int gapWidth = wide ? kWideGapKeyWidth : kLetterWidth;
  Place(Key(kDashKey), kDashX, y, gapWidth, height, LetterLabel(letterCase, kDashKey));
  Place(Key(kSpaceKey), wide ? kWideSpaceX : kNarrowSpaceX, y, gapWidth, height, wide ? u"Space" : u"SP");
  Place(Key(kDeleteLetterKey), wide ? kWideDeleteX : kNarrowDeleteX, y, kLetterWidth, height, u"Del");
  // The page key names where it leads: lower-case entry passes through the small letters before
  // the digits.
  const bool toLowerCase = entryKind == kLowerCaseEntry && letterCase == 0;
  Place(Key(kLetterPageKey), wide ? kWidePageX : kNarrowPageX, y, kLetterWidth, height, toLowerCase ? u"abc" : u"123");
  // Keys come on before the focus moves and go off after it, so no key is left holding it.
  for (int i = 0; i < kKeyCount; ++i) {
    if (flags[i]) SetEnabled(KeyId(i), true, 0);
  }
  FocusItem(flags[0] ? KeyId(0) : NextEnabledLetter(0));
  for (int i = 0; i < kKeyCount; ++i) {
    if (!flags[i]) SetEnabled(KeyId(i), false, 0);
  }
}

void COnScreenKeyboard::LabelDigitKeys() {
  const UINT shown = CurrentPage();
  const int width = wide ? kWideDigitWidth : kNarrowDigitWidth;
  // Integer division runs from left to right: wide gives 4 * 29 / 4 = 29, narrow 5 * 29 / 4 = 36,
  // and the short narrow window 36 * 4 / 5 = 28.
  const int height = !wide && titleLineY < 0
                         ? gridRows * kDigitRowHeightUnit / kDigitRows * kDigitRows / kShortDigitDivisor
                         : gridRows * kDigitRowHeightUnit / kDigitRows;
  // At height 268 with keys of 36 this is 90, and the last row ends at 237, just above the soft
  // keys at 238.
  const int top = height_ - kDigitRows * height - kDigitBottomSpace;
  for (int i = 0; i < kDigitGridKeys; ++i) {
    CString label = DigitLabel(shown, i);
    // The last grid key is a decimal point for coordinates. On the digit page its label is spelled
    // out, since a blank would not show.
    if (i == kDecimalPointKey) label = HemisphereEntry() ? u"." : shown == kDigitPage ? u"Space" : label;
    Place(Key(i), (width + 1) * (i % kDigitColumns) + 1, top + (height + 1) * (i / kDigitColumns), width, height,
          label);
  }
  const bool latitude = entryKind == kLatitudeEntry;
  // Coordinate entry has no other pages, so the two page keys choose the hemisphere instead.
  const CString forward = HemisphereEntry() ? (latitude ? u"North" : u"East") : shown == kDigitPage ? u"*%#" : u"123";
  const CString back = HemisphereEntry() ? (latitude ? u"South" : u"West") : u"ABC";
  const CString labels[] = {u"Done", wide ? u"Delete" : u"Del", forward, back};
  for (int row = 0; row < kDigitRows; ++row)
    Place(Key(kDoneKey + row), width_ - width - 1, top + (height + 1) * row, width, height, labels[row]);
  // All keys come on so that the focus can move; RefreshKeys afterwards switches off those whose
  // flags are clear.
  for (int i = 0; i < kFirstHiddenDigitPageKey; ++i) SetEnabled(KeyId(i), true, 0);
  // The focus goes to the middle of the grid, "5" on the digit page, before the remaining keys are
  // hidden, so none of them keeps it.
  FocusItem(KeyId(4));
  for (int i = kFirstHiddenDigitPageKey; i < kKeyCount; ++i) {
    if (CWnd* key = Key(i)) key->ShowWindow(SW_HIDE);
  }
}

void COnScreenKeyboard::ReadEdit() {
  if (CWnd* edit = Item(IDC_KEYPAD_EDIT)) edit->GetWindowText(text);
}

// The caret goes to the end, which scrolls a long text into view.
void COnScreenKeyboard::WriteEdit() {
  auto* edit = dynamic_cast<CEdit*>(Item(IDC_KEYPAD_EDIT));
  if (!edit) return;
  edit->SetWindowText(text);
  edit->SetSel(text.GetLength(), text.GetLength());
}

// Brings the text flag in line with the edit. The command keys are refreshed only when the edit
// went from empty to filled or back.
void COnScreenKeyboard::SyncText() {
  ReadEdit();
  const UINT present = text.IsEmpty() ? 0 : 1;
  if (flags[kFlagText] == present) return;
  flags[kFlagText] = present;
  RefreshCommandKeys();
}

// Command keys are handled first and the rest append one character. The delete and page keys of
// the letter page type nothing here.
void COnScreenKeyboard::OnKey(int key) {
  if (!OnLetterPage()) {
    switch (key) {
      case kDoneKey:
        // Posted, not sent, so this handler returns before the dialog acts on it.
        if (CWnd* dialog = Dialog()) dialog->PostMessage(WM_COMMAND, IDOK);
        return;
      case kDeleteDigitKey: OnDelete(); return;
      case kForwardPageKey:
      case kBackPageKey: SwitchKeyPage(key == kForwardPageKey); return;
      default: break;
    }
  }
  CString typed;
  if (OnLetterPage())
    typed = key == kDeleteLetterKey || key == kLetterPageKey ? CString() : LetterLabel(letterCase, key);
  else
    typed = HemisphereEntry() && key == kDecimalPointKey ? CString(u".") : DigitLabel(CurrentPage(), key);
  if (typed.IsEmpty()) return;
  // The edit is read again before appending, so text that did not come from the keypad is kept.
  // The character goes to the end wherever the caret stands.
  ReadEdit();
  text += typed;
  // One character means the edit was empty before, so the delete key has to come on.
  if (text.GetLength() == 1) {
    flags[kFlagText] = 1;
    RefreshCommandKeys();
  }
  WriteEdit();
}

void COnScreenKeyboard::OnDelete() {
  ReadEdit();
  if (text.IsEmpty()) return;
  text = text.Left(text.GetLength() - 1);
  WriteEdit();
  // Only removing the last character changes the flag; the refresh then moves the focus off the
  // delete key before disabling it.
  if (!text.IsEmpty()) return;
  flags[kFlagText] = 0;
  RefreshCommandKeys();
}

// Letters lead to digits, by way of the small letters in lower-case entry, whichever direction is
// asked. From there forward alternates digits and symbols, and back returns to the capitals.
void COnScreenKeyboard::SwitchKeyPage(BOOL forward) {
  if (OnLetterPage()) {
    if (entryKind == kLowerCaseEntry && letterCase == 0)
      letterCase = 1;
    else
      page = kDigitPage;
  } else if (HemisphereEntry()) {
    ChooseHemisphere(forward);
    return;
  } else if (forward) {
    page = CurrentPage() == kDigitPage ? kSymbolPage : kDigitPage;
  } else {
    page = kLetterPage;
    letterCase = 0;
  }
  LabelPage();
}

void COnScreenKeyboard::ShowPage(UINT shown) {
  page = shown;
  if (shown == kLetterPage) letterCase = 0;
  LabelPage();
}

// Labelling enables keys without regard to every flag, so both refreshes must follow it.
void COnScreenKeyboard::LabelPage() {
  if (OnLetterPage())
    LabelLetterKeys();
  else
    LabelDigitKeys();
  RefreshKeys();
  RefreshCommandKeys();
}

// South and West are written as a leading minus: "33.5" becomes "-33.5", stays so when South is
// pressed again, and returns to "33.5" with North.
void COnScreenKeyboard::ChooseHemisphere(BOOL forward) {
  const bool latitude = entryKind == kLatitudeEntry;
  // Built from the plain title, so repeated choices do not pile up suffixes.
  SetTitle(title + (forward ? (latitude ? u" - North" : u" - East") : (latitude ? u" - South" : u" - West")));
  ReadEdit();
  while (!text.IsEmpty() && text[0] == u'-') {
    text = text.Mid(1);
    WriteEdit();
  }
  if (text.IsEmpty()) {
    flags[kFlagText] = 0;
    RefreshCommandKeys();
  }
  if (forward) return;
  // An empty edit becomes a lone "-", which counts as text and enables the delete key.
  text = u"-" + text;
  WriteEdit();
  flags[kFlagText] = 1;
  RefreshCommandKeys();
}

void COnScreenKeyboard::RefreshKeys() {
  if (!OnLetterPage()) {
    for (int i = 0; i < kFirstHiddenDigitPageKey; ++i) SetEnabled(KeyId(i), true, 0);
    // A disabled Done hands the focus to delete when there is text to delete, otherwise to the
    // back page key, which stays enabled.
    SetEnabled(KeyId(kDoneKey), flags[kFlagForward] != 0, KeyId(flags[kFlagText] ? kDeleteDigitKey : kBackPageKey));
    SetEnabled(KeyId(kDeleteDigitKey), flags[kFlagText] != 0, KeyId(kBackPageKey));
    return;
  }
  // Enabling comes before disabling, so a key that loses the focus finds the next letter already
  // enabled.
  for (int i = 0; i <= kSpaceKey; ++i) {
    if (flags[i]) SetEnabled(KeyId(i), true, 0);
  }
  for (int i = 0; i <= kSpaceKey; ++i) {
    if (!flags[i]) SetEnabled(KeyId(i), false, NextEnabledLetter(i));
  }
}

void COnScreenKeyboard::RefreshCommandKeys() {
  if (OnLetterPage()) {
    SetEnabled(KeyId(kDeleteLetterKey), flags[kFlagText] != 0, KeyId(kLetterPageKey));
  } else {
    SetEnabled(KeyId(kDoneKey), flags[kFlagForward] != 0, KeyId(flags[kFlagText] ? kDeleteDigitKey : kBackPageKey));
    SetEnabled(KeyId(kDeleteDigitKey), flags[kFlagText] != 0, KeyId(kBackPageKey));
  }
  // The forward soft key follows the same flag as Done, on every page.
  SetEnabled(IDOK, flags[kFlagForward] != 0, IDCANCEL);
}

// TRUE means the message is used up and must not reach the dialog. Any key or tap first lets go of
// the key drawn as pressed.
BOOL COnScreenKeyboard::PreTranslateKey(MSG* msg) {
  if (msg->message == WM_KEYDOWN || msg->message == WM_LBUTTONDOWN) ReleasePressedKey();
  if (msg->message == WM_KEYUP) {
    // An arrow key moves the focus when it goes down and draws the newly focused key pressed when
    // it comes up.
    if (!IsArrow(msg->wParam) || !IsKeyId(FocusedId())) return FALSE;
    ShowFocusedKeyPressed();
    return TRUE;
  }
  if (msg->message != WM_KEYDOWN) return FALSE;
  switch (msg->wParam) {
    case VK_UP:
    case VK_DOWN: MoveKeyFocus(msg->wParam == VK_DOWN); return TRUE;
    case VK_RETURN:
      // Enter is taken only on keypad and soft keys; in the edit it is left to the dialog.
      if (!IsKeyId(FocusedId()) && !IsSoftKeyId(FocusedId())) return FALSE;
      PressFocusedKey();
      return TRUE;
    case kCancelDeviceKey:
      if (CWnd* dialog = Dialog()) dialog->PostMessage(WM_COMMAND, IDCANCEL);
      return TRUE;
    case kTabDeviceKey:
      if (CWnd* dialog = Dialog()) {
        dialog->PostMessage(WM_KEYDOWN, VK_TAB);
        dialog->PostMessage(WM_KEYUP, VK_TAB);
      }
      return TRUE;
    default: return PressKeyBearing(msg->wParam);
  }
}

// The desktop's keys stand for the handheld's: a typed letter, digit, space or "-" is the key
// of the keypad that bears it, on another page when the page shown has none (as the page
// key would show it); letters are one key whatever their case. A greyed key refuses the
// character as it refuses a tap.
BOOL COnScreenKeyboard::PressKeyBearing(WPARAM vk) {
  const std::optional<KeyOnPage> bearing = KeyBearing(vk);
  if (!bearing) return FALSE;
  // The page changes before the key is tested, because the enabled state belongs to the page
  // shown. The new page stays even when its key is disabled.
  if (bearing->page != CurrentPage()) ShowPage(bearing->page);
  const int id = KeyId(bearing->key);
  if (ItemEnabled(id)) {
    if (CWnd* dialog = Dialog()) dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED));
  }
  return TRUE;
}

std::optional<COnScreenKeyboard::KeyOnPage> COnScreenKeyboard::KeyBearing(WPARAM vk) const {
  const bool letters = OnLetterPage();
  // Virtual codes of letters and digits equal their capital and digit characters, so 'C' is key 2
  // and '7' is key 6. Coordinate entry takes no letters.
  if (vk >= 'A' && vk <= 'Z' && !HemisphereEntry()) return KeyOnPage{kLetterPage, static_cast<int>(vk - 'A')};
  if (vk >= '1' && vk <= '9') return KeyOnPage{kDigitPage, static_cast<int>(vk - '1')};
  if (vk == '0') return KeyOnPage{kDigitPage, kZeroKey};
  // Both the letter and the digit page have a dash, so the letter page keeps its own; from the
  // symbols the digit page is shown.
  if (vk == VK_OEM_MINUS) return letters ? KeyOnPage{kLetterPage, kDashKey} : KeyOnPage{kDigitPage, kDigitDashKey};
  if (vk == VK_SPACE && !HemisphereEntry())
    return letters ? KeyOnPage{kLetterPage, kSpaceKey} : KeyOnPage{kDigitPage, kDecimalPointKey};
  return std::nullopt;
}

void COnScreenKeyboard::PressFocusedKey() {
  CWnd* focus = CWnd::GetFocus();
  CWnd* dialog = Dialog();
  if (!focus || !dialog) return;
  // Sent with the control's id and handle, as a button reports its click, so keypad and soft keys
  // take the same route as a tap.
  dialog->SendMessage(WM_COMMAND, MAKEWPARAM(focus->GetDlgCtrlID(), BN_CLICKED), static_cast<LPARAM>(focus->m_hWnd.id));
}

// Lets go of the former key first, so at most one is drawn pressed.
void COnScreenKeyboard::ShowFocusedKeyPressed() {
  ReleasePressedKey();
  auto* key = dynamic_cast<CButton*>(Item(FocusedId()));
  if (!key) return;
  key->SetState(TRUE);
  pressedId_ = key->GetDlgCtrlID();
}

void COnScreenKeyboard::ReleasePressedKey() {
  if (!pressedId_) return;
  if (auto* key = dynamic_cast<CButton*>(Item(pressedId_))) key->SetState(FALSE);
  pressedId_ = 0;
}

void COnScreenKeyboard::MoveKeyFocus(bool down) {
  const int from = FocusedId();
  const int to = OnLetterPage() ? LetterFocusStep(from, down) : DigitFocusStep(from, down);
  // A step that finds no target leaves the focus where it is.
  if (to) FocusItem(to);
}

int COnScreenKeyboard::SoftKeyTarget() const { return ItemEnabled(IDC_KEYPAD_BACK) ? IDC_KEYPAD_BACK : IDCANCEL; }

int COnScreenKeyboard::FirstEnabled(std::span<const int> ids) const {
  for (int id : ids) {
    if (ItemEnabled(id)) return id;
  }
  return 0;
}

// The letter grid as rows of columns; in the wide layout "-" and space each cover two
// columns of the last row. The soft keys stand below the last column.
int COnScreenKeyboard::LetterFocusStep(int from, bool down) const {
  const int lastRow = gridRows - 1;
  // Columns 0 and 1 of the last row are Y and Z. In the wide layout the key is the last one
  // starting at or before the column: column 5 lies past 4 but before 6, which gives key 27, the
  // space.
  const auto keyAt = [&](int row, int column) {
    if (row < lastRow) return row * gridColumns + column;
    if (column < 2) return kGridLetters - 2 + column;
    if (!wide) return kGridLetters - 2 + column;
    return static_cast<int>(std::upper_bound(std::begin(kWideWidthColumns), std::end(kWideWidthColumns), column) -
                            std::begin(kWideWidthColumns)) -
           1 + kDashKey;
  };
  // Collects the column's keys from a row to the edge of the grid and takes the first enabled one.
  // A start outside the grid collects nothing and gives 0; eight places suffice for at most five
  // rows.
  const auto walk = [&](int row, int column, int step) {
    std::array<int, 8> ids{};
    int n = 0;
    for (int r = row; r >= 0 && r <= lastRow; r += step) ids[static_cast<size_t>(n++)] = KeyId(keyAt(r, column));
    return FirstEnabled(std::span<const int>(ids.data(), static_cast<size_t>(n)));
  };
  const int step = down ? 1 : -1;
  // The soft keys join the grid's ends: down enters the last column at the top, up enters it at
  // the bottom.
  if (IsSoftKeyId(from)) return walk(down ? 0 : lastRow, gridColumns - 1, step);
  // From the edit, down goes to the first column and up to the soft keys.
  if (!IsKeyId(from)) return down ? walk(0, 0, 1) : SoftKeyTarget();
  const int key = KeyOf(from);
  const int row = key < kGridLetters ? key / gridColumns : lastRow;
  // For a key covering two columns its first one counts, so going up from the wide space continues
  // in column 4.
  const int column = key < kGridLetters - 2 ? key % gridColumns
                     : key < kGridLetters   ? key - (kGridLetters - 2)
                     : wide                 ? kWideWidthColumns[key - kDashKey]
                                            : key - (kGridLetters - 2);
  const int to = walk(row + step, column, step);
  return to ? to : SoftKeyTarget();
}

// Digits move by rows of three, wrapping between the top and bottom rows; the command
// column steps key by key, with the soft keys below and above it.
int COnScreenKeyboard::DigitFocusStep(int from, bool down) const {
  const int command[] = {KeyId(kDoneKey), KeyId(kDeleteDigitKey), KeyId(kForwardPageKey), KeyId(kBackPageKey)};
  const int commandUp[] = {command[3], command[2], command[1], command[0]};
  if (IsSoftKeyId(from)) return FirstEnabled(down ? std::span<const int>(command) : std::span<const int>(commandUp));
  if (!IsKeyId(from)) return down ? KeyId(0) : SoftKeyTarget();
  const int key = KeyOf(from);
  if (key < kDigitGridKeys) {
    // Up is a step of 9 modulo 12, which equals 3 back: from "2", key 1, it leads to key 10, the
    // "0".
    const int rowStep = down ? kDigitColumns : kDigitGridKeys - kDigitColumns;
    int ids[kDigitRows];
    // The fourth step lands on the starting key, so the focus stays put when the rest of the
    // column is disabled.
    for (int i = 0; i < kDigitRows; ++i) ids[i] = KeyId((key + rowStep * (i + 1)) % kDigitGridKeys);
    return FirstEnabled(ids);
  }
  // The keys beyond this one in the direction of travel: down from delete leaves the two page
  // keys, up from it leaves Done.
  const std::span<const int> rest =
      down ? std::span<const int>(command).subspan(static_cast<size_t>(key - kDoneKey) + 1)
           : std::span<const int>(commandUp).subspan(static_cast<size_t>(kBackPageKey - key) + 1);
  const int to = FirstEnabled(rest);
  return to ? to : SoftKeyTarget();
}

// Remembers the text for RepaintTitle, then shows it in the caption, or paints it when the narrow
// layout has a title line.
void COnScreenKeyboard::SetTitle(const CString& shown) {
  shownTitle_ = shown;
  if (titleLineY < 0 || wide) {
    SHSetNavBarText(dialog_, shown);
    return;
  }
  auto* background = dynamic_cast<CStatic*>(Item(IDC_KEYPAD_BACKGROUND));
  if (!background) return;
  // A new bitmap clears what was painted on the picture before.
  background->SetBitmap(IDB_PICK_BACK);
  background->Invalidate();
  // Paints the background at once; left for later, that painting would cover the title drawn next.
  background->UpdateWindow();
  DrawTitle(background, shown);
}

// Draws straight onto the background's window, so the title is lost when that is painted again,
// and RepaintTitle has to restore it.
void COnScreenKeyboard::DrawTitle(CWnd* background, const CString& shown) {
  if (titleLineY < 0 || !background) return;
  CDC* dc = background->GetDC();
  if (!dc) return;
  CFont font;
  font.CreatePointFont(kTitlePointSize, u"Arial");
  CFont* oldFont = dc->SelectObject(&font);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(kTitleColour);
  dc->TextOut(kTitleX, titleLineY, shown);
  // The old font goes back before the local one is destroyed, since a font must not be deleted
  // while selected.
  dc->SelectObject(oldFont);
  background->ReleaseDC(dc);
}

void COnScreenKeyboard::RepaintTitle() { DrawTitle(Item(IDC_KEYPAD_BACKGROUND), shownTitle_); }
