// One item of the home screen: its module, the module's two entries and the record that
// the home screen keeps for it.
#pragma once

#include <memory>
#include <optional>

#include "homescreen/item_keys.h"
#include "ui/today.h"

namespace homescreen {

struct LoadedItem {
  HMODULE module = nullptr;
  InitializeCustomItemFn initialize = nullptr;
  DLGPROC options = nullptr;
  // The module and its dialog keep the record's address, so it never moves.
  std::unique_ptr<TODAYLISTITEM> record;
};

// The record the home screen fills from an item's key before it calls the item.
std::unique_ptr<TODAYLISTITEM> MakeItemRecord(const ItemKey& key, DWORD order);
// The item's module loaded with both entries bound (by name: the loader has no ordinals),
// or nothing, the module freed again, when it cannot be loaded or lacks an entry.
std::optional<LoadedItem> LoadItemModule(const ItemKey& key, DWORD order);
// Frees the module; its windows must be gone by then.
void FreeItemModule(LoadedItem& item);

}  // namespace homescreen
