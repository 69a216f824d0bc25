// The program's full menu as the walks use it: popped up from the map, a sub-menu opened by a
// tap on its title, a row found by its command.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "frame/main_frame.h"
#include "resources/resource.h"
#include "testhost/host.h"

namespace fullmenu {

// The full menu's sub-menu `title` popped up: its rows (the menus stay up).
inline std::vector<ui::MenuRowInfo> SubMenuRows(testhost::Host& h, const CString& title) {
  h.Do([] { GetMainFrame()->PostMessage(WM_COMMAND, ID_MAPS_MENU); });
  for (const ui::MenuRowInfo& row : h.MenuRows()) {
    if (row.level != 0 || row.text != title) continue;
    h.Tap(row.rect.CenterPoint());
    std::vector<ui::MenuRowInfo> rows;
    for (const ui::MenuRowInfo& r : h.MenuRows())
      if (r.level == 1) rows.push_back(r);
    return rows;
  }
  ADD_FAILURE() << "no menu " << title.ToUtf8();
  return {};
}

inline ui::MenuRowInfo FindRow(const std::vector<ui::MenuRowInfo>& rows, UINT id) {
  for (const ui::MenuRowInfo& r : rows)
    if (r.id == id) return r;
  ADD_FAILURE() << "no row " << id;
  return {};
}

inline void CloseMenus(testhost::Host& h) {
  while (!h.MenuRows().empty()) h.Key(VK_ESCAPE);
}

// Whether `command` is enabled in the sub-menu `menu`; the menus are closed again.
inline bool Enabled(testhost::Host& h, const CString& menu, UINT command) {
  const bool enabled = FindRow(SubMenuRows(h, menu), command).enabled;
  CloseMenus(h);
  return enabled;
}

// Taps `command` in the sub-menu `menu` when it is enabled (the menus then close with the
// tap), else closes the menus; whether it was enabled.
inline bool Choose(testhost::Host& h, const CString& menu, UINT command) {
  const ui::MenuRowInfo row = FindRow(SubMenuRows(h, menu), command);
  if (row.enabled) {
    h.Tap(row.rect.CenterPoint());
  } else {
    CloseMenus(h);
  }
  return row.enabled;
}

}  // namespace fullmenu
