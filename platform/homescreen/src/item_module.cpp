/*
 * Loads an item's module, binds its two entries and fills the record that goes with them, handing
 * back a LoadedItem only when all of it succeeded.
 */
#include "homescreen/item_module.h"

#include <algorithm>

namespace homescreen {
namespace {

template <size_t N>
void CopyText(TCHAR (&field)[N], const std::u16string& text) {
  // One place is kept for the null, so a longer text is cut to N - 1 characters.
  const size_t length = std::min(text.size(), N - 1);
  std::copy_n(text.begin(), length, field);
  field[length] = u'\0';
}

}  // namespace

std::unique_ptr<TODAYLISTITEM> MakeItemRecord(const ItemKey& key, DWORD order) {
  auto record = std::make_unique<TODAYLISTITEM>();
  CopyText(record->szName, key.name);
  record->tlit = tlitCustom;
  record->dwOrder = order;
  record->fEnabled = key.enabled;
  record->fOptions = TRUE;
  record->grfFlags = key.flags;
  CopyText(record->szDLLPath, key.dll);
  return record;
}

std::optional<LoadedItem> LoadItemModule(const ItemKey& key, DWORD order) {
  if (key.dll.empty()) return std::nullopt;
  LoadedItem item;
  item.module = LoadLibrary(key.dll.c_str());
  if (!item.module) return std::nullopt;
  item.initialize = reinterpret_cast<InitializeCustomItemFn>(GetProcAddress(item.module, u"InitializeCustomItem"));
  item.options = reinterpret_cast<DLGPROC>(GetProcAddress(item.module, u"CustomItemOptionsDlgProc"));
  // LoadedItem has no destructor that frees the module, so an early return must do it here.
  if (!item.initialize || !item.options) {
    FreeLibrary(item.module);
    return std::nullopt;
  }
  item.record = MakeItemRecord(key, order);
  // The options dialog's template is later looked up in this module.
  item.record->hinstDLL = item.module;
  return item;
}

// Clearing the handle makes a second call harmless; the record lives on until the LoadedItem
// itself goes.
void FreeItemModule(LoadedItem& item) {
  if (item.module) FreeLibrary(item.module);
  item.module = nullptr;
  item.initialize = nullptr;
  item.options = nullptr;
}

}  // namespace homescreen
