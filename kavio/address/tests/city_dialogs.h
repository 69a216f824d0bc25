// What the city dialogs' tests share: the two screens, screenshots, and the pick list's rows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "address/on_screen_keyboard.h"
#include "resources/resource.h"
#include "testhost/host.h"

namespace citytest {

using testhost::Host;

inline const testhost::HostOptions kScreens[] = {{240, 320}, {320, 240}};

inline std::string ScreenName(const testhost::HostOptions& screen) {
  return std::to_string(screen.width) + "x" + std::to_string(screen.height);
}

// A failed screenshot is reported without ending the test, so the taps that follow still run.
inline void Shoot(Host& h, const std::string& name) {
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + name + ".png"));
}

inline std::vector<CString> Rows(Host& h) {
  std::vector<CString> rows;
  for (const auto& row : h.List(IDC_PICK_LIST).rows) rows.push_back(row.text);
  return rows;
}

// Relies on the letter keys having consecutive ids in alphabetical order: key 0 gives A, key 25
// gives Z. The result is therefore sorted, whatever order the keys have on screen.
inline std::string EnabledLetters(Host& h) {
  std::string letters;
  for (int key = 0; key < 26; ++key)
    if (h.ControlEnabled(IDC_KEYPAD_KEY_FIRST + key)) letters += static_cast<char>('A' + key);
  return letters;
}

// Rows count from 0. A row beyond the list, or a negative one turned into a huge size_t, makes
// at() throw instead of tapping somewhere else.
inline void TapRow(Host& h, int row) {
  h.Tap(h.List(IDC_PICK_LIST).rows.at(static_cast<size_t>(row)).rect.CenterPoint());
}

}  // namespace citytest
