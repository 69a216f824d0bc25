// The program's resources as C++ tables: strings, dialog templates and art by id or name.
#pragma once

#include <cstddef>

#include "platform/types.h"

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDC_STATIC = -1;

// Radio buttons in a row of the template form one group, of which one at most is checked;
// a control with WS_GROUP starts a new group.
enum class AfxControlKind {
  Static,
  Picture,
  Button,
  DefButton,
  BitmapButton,
  Edit,
  MultiLineEdit,
  ListBox,
  ListView,
  Slider,
  Progress,
  RadioButton
};

constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;

struct AfxControlTemplate {
  AfxControlKind kind;
  int id;
  LPCTSTR text;  // caption; for a picture the bitmap name, or null
  DWORD style;
  RECT rect;  // in the dialog's client area, device pixels
};

// A dialog with the full-screen style covers the visible desktop whatever its rectangle.
constexpr DWORD DS_FULLSCREEN = 0x0001;

struct AfxDialogTemplate {
  UINT id;
  LPCTSTR caption;
  DWORD style;
  RECT rect;  // device-screen coordinates
  const AfxControlTemplate* controls;
  size_t controlCount;
};

struct AfxStringResource {
  UINT id;
  LPCTSTR text;
};

struct AfxBitmapResource {
  UINT id;           // 0 when the picture is known by name only
  const char* name;  // null when known by id only
  const unsigned char* png;
  size_t size;
};

struct AfxMenuTemplate;

struct AfxResourceSet {
  const AfxStringResource* strings;
  size_t stringCount;
  const AfxDialogTemplate* dialogs;
  size_t dialogCount;
  const AfxBitmapResource* bitmaps;
  size_t bitmapCount;
  const AfxMenuTemplate* menus = nullptr;
  size_t menuCount = 0;
};

// The program names its resources once, before the framework starts.
void AfxSetResources(const AfxResourceSet* resources);
// The set named by AfxSetResources, or null before.
const AfxResourceSet* AfxGetResources();
const AfxDialogTemplate* AfxFindDialogTemplate(UINT id);
const AfxBitmapResource* AfxFindBitmap(UINT id);
const AfxBitmapResource* AfxFindBitmap(const char16_t* name);
// The named picture of a given resource set (a module's), or null.
const AfxBitmapResource* AfxFindBitmapIn(const AfxResourceSet* set, const char16_t* name);
// The string table entry, or null.
LPCTSTR AfxFindString(UINT id);
const AfxMenuTemplate* AfxFindMenuTemplate(UINT id);
