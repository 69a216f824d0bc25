// The program's string table and dialog templates.
#include "resource.h"

#include <array>

#include "address/keypad_dlg.h"
#include "ui/afxlists.h"

extern const AfxBitmapResource kavioBitmaps[];
extern const size_t kavioBitmapCount;

namespace {

// The window title, no default document name, the new-file name, the filter, the
// extension, the file type id and its name.
const AfxStringResource kStrings[] = {
    {IDR_MAINFRAME, u"Kavio\n\nKavio\nMap file (*.tgx)\n.tgx\nKavio.Document\nKavio Document"},
};

// The message box: a picture over the client area, the text, OK, cancel and four extra
// buttons; the dialog lays them out itself when it opens.
const AfxControlTemplate kMessageControls[] = {
    {AfxControlKind::Picture, IDC_MESSAGE_PICTURE, u"MessageBack", 0, {0, 0, 240, 268}},
    {AfxControlKind::MultiLineEdit, IDC_MESSAGE_TEXT, u"", ES_MULTILINE | ES_READONLY, {0, 0, 240, 230}},
    {AfxControlKind::BitmapButton, IDOK, u"BB12", 0, {0, 234, 69, 265}},
    {AfxControlKind::BitmapButton, IDCANCEL, u"BB11", 0, {80, 234, 149, 265}},
    {AfxControlKind::BitmapButton, IDC_MESSAGE_EXTRA1, u"BB25", 0, {160, 234, 229, 265}},
    {AfxControlKind::BitmapButton, IDC_MESSAGE_EXTRA2, u"BB26", 0, {0, 234, 69, 265}},
    {AfxControlKind::BitmapButton, IDC_MESSAGE_EXTRA3, u"BB27", 0, {0, 234, 69, 265}},
    {AfxControlKind::BitmapButton, IDC_MESSAGE_EXTRA4, u"BB28", 0, {0, 234, 69, 265}},
};

// The pick list: the list over a row of three soft-key buttons; the dialog lays them out.
const AfxControlTemplate kPickListControls[] = {
    {AfxControlKind::Picture, IDC_PICK_PICTURE, u"PickBack", 0, {0, 0, 240, 268}},
    {AfxControlKind::ListBox, IDC_PICK_LIST, u"", 0, {0, 0, 240, 237}},
    {AfxControlKind::BitmapButton, IDC_PICK_EXTRA, u"MB80", 0, {1, 238, 90, 267}},
    {AfxControlKind::BitmapButton, IDCANCEL, u"MBMAP", 0, {91, 238, 149, 267}},
    {AfxControlKind::BitmapButton, IDOK, u"MB90", 0, {150, 238, 239, 267}},
};

// The multiple-stop dialog: the list, the five keys of route mode in a row, then delete,
// the map key and OK; the dialog lays them out for its size when it opens.
const AfxControlTemplate kMultiStopControls[] = {
    {AfxControlKind::Picture, IDC_STOP_PICTURE, u"PickBack", 0, {0, 0, 240, 268}},
    {AfxControlKind::ListBox, IDC_STOP_LIST, u"", 0, {0, 0, 240, 203}},
    {AfxControlKind::BitmapButton, IDC_STOP_UP, u"MBUP", 0, {1, 205, 47, 234}},
    {AfxControlKind::BitmapButton, IDC_STOP_DOWN, u"MBDN", 0, {49, 205, 95, 234}},
    {AfxControlKind::BitmapButton, IDC_STOP_ONE_LEG, u"MBSS", 0, {97, 205, 143, 234}},
    {AfxControlKind::BitmapButton, IDC_STOP_ORDER, u"MBOP", 0, {145, 205, 191, 234}},
    {AfxControlKind::BitmapButton, IDC_STOP_THROUGH_ALL, u"MBDD", 0, {193, 205, 239, 234}},
    {AfxControlKind::BitmapButton, IDC_STOP_DELETE, u"MBDEL", 0, {1, 238, 90, 267}},
    {AfxControlKind::BitmapButton, IDCANCEL, u"MBMAP", 0, {91, 238, 149, 267}},
    {AfxControlKind::BitmapButton, IDOK, u"MB90", 0, {150, 238, 239, 267}},
};

// The check list: a report list without a header and four buttons; laid out when it opens.
const AfxControlTemplate kCheckListControls[] = {
    {AfxControlKind::Picture, IDC_CHECK_PICTURE, u"MessageBack", 0, {0, 0, 240, 268}},
    {AfxControlKind::ListView, IDC_CHECK_LIST, u"List1", LVS_NOCOLUMNHEADER, {0, 0, 240, 197}},
    {AfxControlKind::BitmapButton, IDOK, u"BB12", 0, {34, 200, 103, 231}},
    {AfxControlKind::BitmapButton, IDC_CHECK_ALL, u"BB13", 0, {137, 200, 206, 231}},
    {AfxControlKind::BitmapButton, IDC_CHECK_NONE, u"BB14", 0, {34, 234, 103, 265}},
    {AfxControlKind::BitmapButton, IDCANCEL, u"BB11", 0, {137, 234, 206, 265}},
};

// The warning: a heading band in the background, the two texts and the two buttons; laid
// out when it opens.
const AfxControlTemplate kWarningControls[] = {
    {AfxControlKind::Picture, IDC_WARNING_PICTURE, u"WarningBack", 0, {0, 0, 240, 268}},
    {AfxControlKind::Static,
     IDC_WARNING_TEXT,
     u"The driver is ultimately responsible for following all traffic regulations and ensuring the safe "
     u"operation of his/her vehicle. Local traffic regulations take precedence over all Kavio maps and "
     u"driving directions.",
     0,
     {8, 34, 232, 184}},
    {AfxControlKind::Static,
     IDC_WARNING_NOTE,
     u"This software is only to be used as a trip planning aid.",
     0,
     {8, 190, 232, 220}},
    {AfxControlKind::BitmapButton, IDOK, u"AGREE", 0, {34, 229, 103, 260}},
    {AfxControlKind::BitmapButton, IDCANCEL, u"BB11", 0, {137, 229, 206, 260}},
};

// The map download: the text over the whole client area, the bar and Cancel; laid out when
// it opens.
const AfxControlTemplate kMapDownloadControls[] = {
    {AfxControlKind::Static, IDC_DOWNLOAD_TEXT, u"", 0, {0, 0, 240, 268}},
    {AfxControlKind::Progress, IDC_DOWNLOAD_PROGRESS, u"", 0, {6, 178, 234, 198}},
    {AfxControlKind::BitmapButton, IDCANCEL, u"BB11", 0, {165, 231, 234, 262}},
};

const AfxControlTemplate kOnlineWaitControls[] = {
    {AfxControlKind::Static, IDC_ONLINE_WAIT_TEXT, u"", 0, {0, 0, 240, 268}},
    {AfxControlKind::BitmapButton, IDCANCEL, u"BB11", 0, {165, 231, 234, 262}},
};

// The zoom slider: the track bar under its two ends' names, position 0 zoomed in.
const AfxControlTemplate kZoomSliderControls[] = {
    {AfxControlKind::Picture, IDC_STATIC, u"MessageBack", 0, {0, 0, 150, 50}},
    {AfxControlKind::Static, IDC_STATIC, u"Zoom In", 0, {4, 2, 74, 16}},
    {AfxControlKind::Static, IDC_STATIC, u"Zoom Out", SS_RIGHT, {76, 2, 146, 16}},
    {AfxControlKind::Slider, IDC_ZOOM_SLIDER, u"", 0, {4, 18, 146, 46}},
};

// The touch menu: six item buttons (the page shows up to four) over the soft keys; laid out
// when it opens.
const AfxControlTemplate kButtonMenuControls[] = {
    {AfxControlKind::Picture, IDC_MENU_PICTURE, u"MenuBack", 0, {0, 0, 240, 268}},
    {AfxControlKind::Button, IDC_MENU_ITEM_FIRST, u"", 0, {4, 4, 236, 56}},
    {AfxControlKind::Button, IDC_MENU_ITEM_FIRST + 1, u"", 0, {4, 62, 236, 114}},
    {AfxControlKind::Button, IDC_MENU_ITEM_FIRST + 2, u"", 0, {4, 120, 236, 172}},
    {AfxControlKind::Button, IDC_MENU_ITEM_FIRST + 3, u"", 0, {4, 178, 236, 230}},
    {AfxControlKind::Button, IDC_MENU_ITEM_FIRST + 4, u"", 0, {1, 1, 2, 2}},
    {AfxControlKind::Button, IDC_MENU_ITEM_FIRST + 5, u"", 0, {1, 1, 2, 2}},
    {AfxControlKind::BitmapButton, IDC_MENU_PREVIOUS, u"MB80", 0, {1, 238, 90, 267}},
    {AfxControlKind::BitmapButton, IDCANCEL, u"MBMAP", 0, {91, 238, 149, 267}},
    {AfxControlKind::BitmapButton, IDOK, u"MB90", 0, {150, 238, 239, 267}},
};

// The keypad: the background, the edit, the 30 keys and the three soft keys; the keyboard
// lays them out and labels the keys when the dialog opens.
constexpr int kKeypadOtherControls = 5;
constexpr auto kKeypadControls = [] {
  std::array<AfxControlTemplate, COnScreenKeyboard::kKeyCount + kKeypadOtherControls> controls{};
  size_t n = 0;
  controls[n++] = {AfxControlKind::Picture, IDC_KEYPAD_BACKGROUND, u"PickBack", 0, {0, 0, 240, 268}};
  controls[n++] = {AfxControlKind::Edit, IDC_KEYPAD_EDIT, u"", 0, {2, 42, 238, 73}};
  for (int key = 0; key < COnScreenKeyboard::kKeyCount; ++key)
    controls[n++] = {AfxControlKind::Button, IDC_KEYPAD_KEY_FIRST + key, u"", 0, {0, 0, 39, 29}};
  controls[n++] = {AfxControlKind::BitmapButton, IDC_KEYPAD_BACK, u"MB80", 0, {1, 238, 90, 267}};
  controls[n++] = {AfxControlKind::BitmapButton, IDCANCEL, u"MBMAP", 0, {91, 238, 149, 267}};
  controls[n++] = {AfxControlKind::BitmapButton, IDOK, u"MB90", 0, {150, 238, 239, 267}};
  return controls;
}();

const AfxDialogTemplate kDialogs[] = {
    {IDD_KEYPAD, u"", DS_FULLSCREEN, {0, 26, 240, 294}, kKeypadControls.data(), kKeypadControls.size()},
    {IDD_BUTTON_MENU, u"Kavio", DS_FULLSCREEN, {0, 26, 240, 294}, kButtonMenuControls, std::size(kButtonMenuControls)},
    {IDD_ZOOM_SLIDER, u"Kavio", 0, {0, 0, 150, 50}, kZoomSliderControls, std::size(kZoomSliderControls)},
    {IDD_WARNING, u"Warning", DS_FULLSCREEN, {0, 26, 240, 294}, kWarningControls, std::size(kWarningControls)},
    {IDD_MESSAGE, u"Kavio", DS_FULLSCREEN, {0, 26, 240, 294}, kMessageControls, std::size(kMessageControls)},
    {IDD_PICK_LIST, u"List", DS_FULLSCREEN, {0, 26, 240, 294}, kPickListControls, std::size(kPickListControls)},
    {IDD_MULTI_STOP,
     u"Multiple Stop",
     DS_FULLSCREEN,
     {0, 26, 240, 294},
     kMultiStopControls,
     std::size(kMultiStopControls)},
    {IDD_MAP_DOWNLOAD,
     u"Mapfetch Download",
     DS_FULLSCREEN,
     {0, 26, 240, 294},
     kMapDownloadControls,
     std::size(kMapDownloadControls)},
    {IDD_ONLINE_WAIT, u"Kavio", DS_FULLSCREEN, {0, 26, 240, 294}, kOnlineWaitControls, std::size(kOnlineWaitControls)},
    {IDD_CHECK_LIST, u"Kavio", DS_FULLSCREEN, {0, 26, 240, 294}, kCheckListControls, std::size(kCheckListControls)},
};

}  // namespace

extern const AfxResourceSet kavioResources = {
    kStrings, std::size(kStrings), kDialogs, std::size(kDialogs), kavioBitmaps, kavioBitmapCount, &kMainMenuBar, 1,
};
