// What the user sees as each Sleep of the UI thread starts.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/afxwin.h"
#include "ui/host.h"

struct UiSleeps {
  struct Seen {
    uint32_t ms;
    int waitDepth;
    bool waitShown;
    ui::ShownPixels screen;
  };
  // Written on the UI thread; the scenario reads it between its calls.
  std::vector<Seen> seen;

  UiSleeps() {
    ui::SetUiSleepObserver([this](uint32_t ms) {
      seen.push_back({ms, ui::WaitCursorDepth(), ui::WaitCursorShown(), ui::ShownScreen()});
    });
  }
  ~UiSleeps() { ui::SetUiSleepObserver({}); }
  UiSleeps(const UiSleeps&) = delete;
  UiSleeps& operator=(const UiSleeps&) = delete;
};
