// The window class table.
#include "win32_classes.h"

#include <map>

namespace {

// Atoms of registered classes start where the device's string atoms do.
constexpr WORD kFirstAtom = 0xC000;
constexpr uintptr_t kLargestAtom = 0xFFFF;

std::map<CString, ui::WindowClass>& Classes() {
  static std::map<CString, ui::WindowClass> classes;
  return classes;
}
WORD nextAtom = kFirstAtom;

// A null name counts as atom 0, so callers can rule out null and atom values with this one test
// before reading any characters.
bool IsAtom(LPCTSTR nameOrAtom) { return reinterpret_cast<uintptr_t>(nameOrAtom) <= kLargestAtom; }

CString Key(LPCTSTR name) {
  CString key(name);
  key.MakeLower();
  return key;
}

}  // namespace

namespace ui {

WindowClass* FindWindowClass(LPCTSTR nameOrAtom) {
  if (IsAtom(nameOrAtom)) {
    const auto atom = static_cast<WORD>(reinterpret_cast<uintptr_t>(nameOrAtom));
    // The table is keyed by lower-cased name, so an atom needs a scan. Atom 0, which a null name
    // gives, matches nothing.
    for (auto& [key, entry] : Classes()) {
      if (atom != 0 && entry.atom == atom) return &entry;
    }
    return nullptr;
  }
  auto it = Classes().find(Key(nameOrAtom));
  return it == Classes().end() ? nullptr : &it->second;
}

}  // namespace ui

WORD RegisterClass(const WNDCLASS* windowClass) {
  // The atom test must come before the first character is read, since an atom or null is no
  // readable address. A name differing only in case counts as taken.
  if (!windowClass || !windowClass->lpfnWndProc || IsAtom(windowClass->lpszClassName) ||
      !windowClass->lpszClassName[0] || ui::FindWindowClass(windowClass->lpszClassName)) {
    return 0;
  }
  ui::WindowClass entry{windowClass->lpszClassName, *windowClass, nextAtom++};
  entry.attributes.lpszClassName = nullptr;  // the caller's string may go; `name` stays
  Classes().emplace(Key(windowClass->lpszClassName), entry);
  return entry.atom;
}

BOOL UnregisterClass(LPCTSTR className, HINSTANCE instance) {
  ui::WindowClass* entry = ui::FindWindowClass(className);
  if (!entry || entry->attributes.hInstance != instance || entry->windows > 0) return FALSE;
  // The key comes from the stored name because className may be an atom.
  Classes().erase(Key(entry->name));
  return TRUE;
}
