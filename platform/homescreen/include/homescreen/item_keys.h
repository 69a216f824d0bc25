// The home screen's items as the registry lists them: one subkey of HKEY_LOCAL_MACHINE
// "Software\Microsoft\today\items" for each item, read in name order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace homescreen {

inline constexpr std::u16string_view kItemsKey = u"Software\\Microsoft\\today\\items";

// The product's own item, which the host names at its start: its module's device name and
// the key an installer gives it.
struct ProductItem {
  std::u16string_view module;
  std::u16string_view key;
};

struct ItemKey {
  std::u16string name;
  // The module's device name; empty when the value is missing, is not text or is too long
  // to name a module (such an item cannot be loaded).
  std::u16string dll;
  // "Enabled" and "Flags" as DWORDs; a missing value or one of another type counts as 0.
  bool enabled = false;
  DWORD flags = 0;
};

// The items' keys in name order; none without the items key.
std::vector<ItemKey> ReadItemKeys();
// True when an item names the module, compared without regard to letter case.
bool ListsModule(const std::vector<ItemKey>& keys, std::u16string_view module);
// Writes an item's key as an installer does: "DLL" and "Enabled" 1. False when the
// registry cannot be written.
bool InstallItemKey(std::u16string_view subkey, std::u16string_view module);
// On a first start no item names the product's module: its key is written.
void EnsureProductItem(const ProductItem& product);

}  // namespace homescreen
