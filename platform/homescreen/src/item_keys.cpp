/*
 * Reads the registry's item subkeys into ItemKey records and writes such a subkey in the form an
 * installer leaves. At start EnsureProductItem reads the list and adds the product's key only if
 * no record names its module; the window then reads the list afresh to load the items. Nothing is
 * cached between calls. A value that cannot be read becomes an empty or zero field, not an error.
 */
#include "homescreen/item_keys.h"

#include <algorithm>

#include "platform/cstring.h"
#include "platform/file.h"
#include "platform/registry.h"

namespace homescreen {
namespace {

// Registry key names are at most 255 characters; a longer one is no item of ours.
constexpr DWORD kKeyNameChars = 256;

class OpenKey {
 public:
  OpenKey(HKEY parent, std::u16string_view name) {
    // The copy supplies the terminating null that a string_view does not promise.
    const std::u16string path(name);
    if (RegOpenKeyEx(parent, path.c_str(), 0, 0, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~OpenKey() {
    if (key_) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

DWORD ReadDword(HKEY key, LPCTSTR name) {
  DWORD value = 0;
  DWORD type = REG_NONE;
  DWORD size = sizeof value;
  const LONG result = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  // The size alone would let four bytes of another type pass as a number, so the type is checked
  // too.
  return result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : 0;
}

// A bounded read: a value that does not fit a module path names no module.
std::u16string ReadModuleName(HKEY key) {
  TCHAR text[MAX_PATH] = {};
  DWORD type = REG_NONE;
  DWORD size = sizeof text;
  if (RegQueryValueEx(key, u"DLL", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return {};
  }
  // The stored text need not end with its terminator.
  const std::u16string_view stored(text, std::min<size_t>(size / sizeof(TCHAR), MAX_PATH));
  // Without a null, find gives npos and the whole text is kept; "a.dll" stored with its null is 6
  // characters and comes back as 5.
  return std::u16string(stored.substr(0, stored.find(u'\0')));
}

ItemKey ReadItemKey(HKEY items, std::u16string name) {
  ItemKey item;
  item.name = std::move(name);
  OpenKey key(items, item.name);
  // The record then carries only its name, and LoadItemModule refuses it for its empty dll.
  if (!key.get()) return item;
  item.dll = ReadModuleName(key.get());
  item.enabled = ReadDword(key.get(), u"Enabled") != 0;
  item.flags = ReadDword(key.get(), u"Flags");
  return item;
}

}  // namespace

std::vector<ItemKey> ReadItemKeys() {
  std::vector<ItemKey> keys;
  OpenKey items(HKEY_LOCAL_MACHINE, kItemsKey);
  if (!items.get()) return keys;
  for (DWORD index = 0;; ++index) {
    TCHAR name[kKeyNameChars] = {};
    // Set anew on each pass, because the call overwrites it with the length of the name it found.
    DWORD length = kKeyNameChars;
    const LONG result = RegEnumKeyEx(items.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    // An overlong name is skipped while the index still advances; any other failure, the end of
    // the list included, stops the loop.
    if (result == ERROR_MORE_DATA) continue;
    if (result != ERROR_SUCCESS) break;
    keys.push_back(ReadItemKey(items.get(), std::u16string(name, std::min<DWORD>(length, kKeyNameChars - 1))));
  }
  return keys;
}

bool ListsModule(const std::vector<ItemKey>& keys, std::u16string_view module) {
  const CString wanted(module.data(), static_cast<int>(module.size()));
  for (const ItemKey& key : keys) {
    if (!key.dll.empty() && wanted.CompareNoCase(key.dll.c_str()) == 0) return true;
  }
  return false;
}

bool InstallItemKey(std::u16string_view subkey, std::u16string_view module) {
  const std::u16string path = std::u16string(kItemsKey) + u"\\" + std::u16string(subkey);
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                     &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const std::u16string name(module);
  const DWORD enabled = 1;
  // The size is in bytes and includes the null: "Glimtile.dll" has 12 characters, so 13 * 2 = 26.
  // If this write fails, "Enabled" is not written.
  const bool written = RegSetValueEx(key, u"DLL", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                                     static_cast<DWORD>((name.size() + 1) * sizeof(TCHAR))) == ERROR_SUCCESS &&
                       RegSetValueEx(key, u"Enabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enabled),
                                     sizeof enabled) == ERROR_SUCCESS;
  RegCloseKey(key);
  return written;
}

void EnsureProductItem(const ProductItem& product) {
  // A listed item with "Enabled" 0 counts as well, so one that was switched off is not turned on
  // again.
  if (!ListsModule(ReadItemKeys(), product.module)) InstallItemKey(product.key, product.module);
}

}  // namespace homescreen
