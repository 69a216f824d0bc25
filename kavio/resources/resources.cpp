// The program's string table and dialog templates.
#include "resource.h"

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

const AfxDialogTemplate kDialogs[] = {
    {IDD_MESSAGE, u"Kavio", DS_FULLSCREEN, {0, 26, 240, 294}, kMessageControls, std::size(kMessageControls)},
};

}  // namespace

extern const AfxResourceSet kavioResources = {
    kStrings, std::size(kStrings), kDialogs, std::size(kDialogs), kavioBitmaps, kavioBitmapCount,
};
