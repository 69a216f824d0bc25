// The item's options dialog (template 500): the height of the item as one of three radio
// buttons, kept in the item's "Flags" and in the home screen's record.
#include <algorithm>
#include <string>

#include "glimtile.h"

namespace glimtile {

namespace {

// The handheld's dialog set-up: sized by the shell, with its Done key.
constexpr DWORD kInitDialogFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG;
// Start value of the height read: no key leaves it, and it checks the largest button.
constexpr DWORD kNoStoredHeight = 999;
// Stored heights from the medium one up to this one check the medium button.
constexpr DWORD kMediumMaxHeight = 19;

constexpr const char16_t* kTitleFace = u"Tahoma";
constexpr LONG kTitleWeight = 600;
// 8.5 points: the font height is -(pixels per inch x 17 / 144).
constexpr int kTitleHalfPoints = 17;
constexpr int kHalfPointsPerInch = 144;
constexpr BYTE kDefaultCharSet = 1;
constexpr COLORREF kTitleColour = 0x9C0000;
constexpr COLORREF kTitleBackground = RGB(0xff, 0xff, 0xff);

constexpr int kSeparatorRows[] = {23, 93};

HFONT CreateTitleFont(HWND dialog) {
  HDC dc = GetDC(dialog);
  const int pixelsPerInch = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(dialog, dc);
  LOGFONT font{};
  font.lfHeight = -(pixelsPerInch * kTitleHalfPoints / kHalfPointsPerInch);
  font.lfWeight = kTitleWeight;
  font.lfCharSet = kDefaultCharSet;
  std::copy_n(kTitleFace, std::char_traits<char16_t>::length(kTitleFace) + 1, font.lfFaceName);
  return CreateFontIndirect(&font);
}

INT_PTR OnInitDialog(HWND dialog, LPARAM param) {
  SHINITDLGINFO init{SHIDIM_FLAGS, dialog, kInitDialogFlags};
  SHInitDialog(&init);
  ModuleState& state = State();
  state.editedItem = reinterpret_cast<TODAYLISTITEM*>(param);
  state.titleFont = CreateTitleFont(dialog);
  DWORD height = kNoStoredHeight;
  ItemFlagsValue(FlagsAccess::Read, height);
  CheckRadioButton(dialog, kSmallButtonId, kLargeButtonId, RadioButtonForHeight(height));
  return TRUE;
}

INT_PTR OnPaint(HWND dialog) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(dialog, &paint);
  RECT client{};
  GetClientRect(dialog, &client);
  const HGDIOBJ previous = SelectObject(dc, GetStockObject(BLACK_PEN));
  for (int row : kSeparatorRows) {
    MoveToEx(dc, client.left, client.top + row, nullptr);
    LineTo(dc, client.right, client.top + row);
  }
  SelectObject(dc, previous);
  EndPaint(dialog, &paint);
  return TRUE;
}

INT_PTR OnStaticColour(HWND dialog, WPARAM wParam, LPARAM lParam) {
  if (HWND(static_cast<uintptr_t>(lParam)) != GetDlgItem(dialog, kTitleControlId)) return FALSE;
  HDC dc = reinterpret_cast<HDC>(wParam);
  SelectObject(dc, State().titleFont);
  SetTextColor(dc, kTitleColour);
  SetBkColor(dc, kTitleBackground);
  return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
}

DWORD ChosenHeight(HWND dialog) {
  if (IsDlgButtonChecked(dialog, kMediumButtonId) == BST_CHECKED) return kMediumHeight;
  if (IsDlgButtonChecked(dialog, kSmallButtonId) == BST_CHECKED) return kSmallHeight;
  return kLargeHeight;
}

INT_PTR OnCommand(HWND dialog, WPARAM wParam) {
  const int command = LOWORD(wParam);
  if (command == IDOK) {
    DWORD height = ChosenHeight(dialog);
    ItemFlagsValue(FlagsAccess::Write, height);
    if (TODAYLISTITEM* item = State().editedItem) item->grfFlags = height;
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (command == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

INT_PTR OnDestroy() {
  ModuleState& state = State();
  if (state.titleFont != nullptr) DeleteObject(state.titleFont);
  state.titleFont = nullptr;
  state.editedItem = nullptr;
  return TRUE;
}

}  // namespace

int RadioButtonForHeight(DWORD height) {
  if (height == 0 || height > kMediumMaxHeight) return kLargeButtonId;
  if (height >= kMediumHeight) return kMediumButtonId;
  return kSmallButtonId;
}

}  // namespace glimtile

GLIMTILE_EXPORT INT_PTR CustomItemOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace glimtile;
  switch (message) {
    case WM_INITDIALOG: return OnInitDialog(dialog, lParam);
    case WM_PAINT: return OnPaint(dialog);
    case WM_CTLCOLORSTATIC: return OnStaticColour(dialog, wParam, lParam);
    case WM_COMMAND: return OnCommand(dialog, wParam);
    case WM_DESTROY: return OnDestroy();
    default: return FALSE;
  }
}
