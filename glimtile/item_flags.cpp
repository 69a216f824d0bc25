// The item's own registry key: the subkey of the home screen's items whose "DLL" names this
// module, and its "Flags" value.
#include <array>
#include <string_view>

#include "glimtile.h"

namespace glimtile {

namespace {

constexpr const char16_t* kItemsKey = u"Software\\Microsoft\\today\\items";
constexpr const char16_t* kDllValue = u"DLL";
constexpr const char16_t* kFlagsValue = u"Flags";
// The "DLL" read is bounded: a longer value cannot name this module and does not match.
constexpr DWORD kDllValueBytes = 520;
constexpr DWORD kKeyNameLength = 256;

// Letter case is ignored as the device's file names ignore it.
char16_t FoldCase(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

std::u16string_view ModuleFileName(std::array<TCHAR, MAX_PATH>& buffer) {
  const DWORD length = GetModuleFileName(State().instance, buffer.data(), MAX_PATH);
  const std::u16string_view path(buffer.data(), length);
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// The value as stored, up to its first terminator; a value that is not text of the
// bounded size names nothing.
bool DllValueIs(HKEY key, std::u16string_view fileName) {
  std::array<TCHAR, kDllValueBytes / sizeof(TCHAR)> value{};
  DWORD type = REG_NONE;
  DWORD size = kDllValueBytes;
  if (RegQueryValueEx(key, kDllValue, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS ||
      type != REG_SZ || size > kDllValueBytes) {
    return false;
  }
  std::u16string_view text(value.data(), size / sizeof(TCHAR));
  text = text.substr(0, text.find(u'\0'));
  return EqualNoCase(text, fileName);
}

// The item's key, open, or null.
HKEY FindItemKey(HKEY items, std::u16string_view fileName) {
  for (DWORD index = 0;; ++index) {
    std::array<TCHAR, kKeyNameLength> name{};
    DWORD nameLength = kKeyNameLength;
    const LONG status = RegEnumKeyEx(items, index, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr);
    // A name too long for a key of the device cannot be the item's; skip it.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return nullptr;
    HKEY key = nullptr;
    if (RegOpenKeyEx(items, name.data(), 0, 0, &key) != ERROR_SUCCESS) continue;
    if (DllValueIs(key, fileName)) return key;
    RegCloseKey(key);
  }
}

void ReadFlags(HKEY key, DWORD& value) {
  DWORD stored = 0;
  DWORD type = REG_NONE;
  DWORD size = sizeof stored;
  const bool read =
      RegQueryValueEx(key, kFlagsValue, nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size) == ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof stored;
  value = read ? stored : kLargeHeight;
}

}  // namespace

void ItemFlagsValue(FlagsAccess access, DWORD& value) {
  std::array<TCHAR, MAX_PATH> path{};
  const std::u16string_view fileName = ModuleFileName(path);
  if (fileName.empty()) return;
  HKEY items = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kItemsKey, 0, 0, &items) != ERROR_SUCCESS) return;
  if (HKEY key = FindItemKey(items, fileName)) {
    if (access == FlagsAccess::Read) {
      ReadFlags(key, value);
    } else {
      RegSetValueEx(key, kFlagsValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    RegCloseKey(key);
  }
  RegCloseKey(items);
}

}  // namespace glimtile
