// Lookup in the program's resource tables.
#include "platform/cstring.h"
#include "ui/afxmenu.h"
#include "ui/afxres.h"

namespace {
// Finds dialogs, bitmaps, strings and menus by scanning the arrays of one resource set from the
// front, so the first match wins. Only a pointer to the set is kept, and results point into its
// tables, so these must outlive their use. Until AfxSetResources is called, each lookup returns
// null.
const AfxResourceSet* resources = nullptr;
}

void AfxSetResources(const AfxResourceSet* set) { resources = set; }

const AfxResourceSet* AfxGetResources() { return resources; }

const AfxDialogTemplate* AfxFindDialogTemplate(UINT id) {
  for (size_t i = 0; resources && i < resources->dialogCount; ++i) {
    if (resources->dialogs[i].id == id) return &resources->dialogs[i];
  }
  return nullptr;
}

const AfxBitmapResource* AfxFindBitmap(UINT id) {
  for (size_t i = 0; resources && i < resources->bitmapCount; ++i) {
    // An entry with id 0 is never matched here, only by name.
    if (resources->bitmaps[i].id == id && id != 0) return &resources->bitmaps[i];
  }
  return nullptr;
}

// Resource names compare without regard to case, as the device's did.
const AfxBitmapResource* AfxFindBitmap(const char16_t* name) {
  if (!name) return nullptr;
  for (size_t i = 0; resources && i < resources->bitmapCount; ++i) {
    const char* n = resources->bitmaps[i].name;
    if (!n) continue;
    size_t k = 0;
    while (n[k] && name[k] && FoldCase(static_cast<char16_t>(n[k])) == FoldCase(name[k])) ++k;
    // Both names must end together: "map" against "maps" stops at k = 3 with only one ended, so it
    // is no match.
    if (!n[k] && !name[k]) return &resources->bitmaps[i];
  }
  return nullptr;
}

LPCTSTR AfxFindString(UINT id) {
  for (size_t i = 0; resources && i < resources->stringCount; ++i) {
    if (resources->strings[i].id == id) return resources->strings[i].text;
  }
  return nullptr;
}

const AfxMenuTemplate* AfxFindMenuTemplate(UINT id) {
  for (size_t i = 0; resources && i < resources->menuCount; ++i) {
    if (resources->menus[i].id == id) return &resources->menus[i];
  }
  return nullptr;
}
