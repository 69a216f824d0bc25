// Items written into the test's registry as an installer or a user would leave them, in
// any shape, and their values read back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "homescreen/item_keys.h"
#include "platform/registry.h"

// One registry value as a type tag and raw bytes, so a test can pair a type with data of the wrong
// size or text without a terminator; WriteItem stores the bytes as given.
struct RegValue {
  std::u16string name;
  DWORD type;
  std::vector<BYTE> data;
};

inline RegValue Dword(std::u16string name, DWORD value) {
  const auto* bytes = reinterpret_cast<const BYTE*>(&value);
  return {std::move(name), REG_DWORD, std::vector<BYTE>(bytes, bytes + sizeof value)};
}

// The size counts bytes including the terminator: "A.dll" has 5 characters and gives (5 + 1) * 2 =
// 12.
inline RegValue Text(std::u16string name, const std::u16string& text) {
  const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  return {std::move(name), REG_SZ, std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(char16_t))};
}

// The product's item as the host program names it.
inline constexpr homescreen::ProductItem kProduct{u"Glimtile.dll", u"Kavio"};

inline std::u16string ItemPath(std::u16string_view subkey) {
  return std::u16string(homescreen::kItemsKey) + u"\\" + std::u16string(subkey);
}

// Returns void because ASSERT_EQ needs it; a failed assertion leaves only this function, and the
// calling test runs on. An empty `values` still creates the key.
inline void WriteItem(std::u16string_view subkey, const std::vector<RegValue>& values) {
  HKEY key = nullptr;
  const std::u16string path = ItemPath(subkey);
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (const RegValue& v : values) {
    ASSERT_EQ(RegSetValueEx(key, v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size())),
              ERROR_SUCCESS);
  }
  RegCloseKey(key);
}

// A missing key, a missing value and a value of another type all give nullopt, so has_value()
// alone shows that a number was stored.
inline std::optional<DWORD> ReadItemDword(std::u16string_view subkey, const char16_t* name) {
  HKEY key = nullptr;
  const std::u16string path = ItemPath(subkey);
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, 0, &key) != ERROR_SUCCESS) return std::nullopt;
  DWORD value = 0, type = 0, size = sizeof value;
  const LONG result = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // Four bytes of REG_BINARY would also fit the buffer, hence the type check.
  if (result != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
  return value;
}
