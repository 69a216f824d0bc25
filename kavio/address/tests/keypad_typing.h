// Typing on the keypad dialog's on-screen keys as a person does: a tap per key, the page
// keys tapped first to reach the page that holds the character. The page shown is read from
// key 0's label.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "address/keypad_dlg.h"
#include "testhost/host.h"
#include "ui/drawlog.h"

namespace keypad {

enum class Page { kUpper, kLower, kDigits, kSymbols, kUnknown };

inline constexpr std::u16string_view kSymbolKeys = u".,':@_(/)*%#";

inline void TapKey(testhost::Host& h, int key) { h.Tap(h.ControlCentre(IDC_KEYPAD_KEY_FIRST + key)); }

inline Page ShownPage(testhost::Host& h) {
  const CString label = h.ControlText(IDC_KEYPAD_KEY_FIRST);
  if (label == u"A") return Page::kUpper;
  if (label == u"a") return Page::kLower;
  if (label == u"1") return Page::kDigits;
  if (label == u".") return Page::kSymbols;
  return Page::kUnknown;
}

inline bool IsLetterPage(Page page) { return page == Page::kUpper || page == Page::kLower; }

// One tap of a page key towards `target`: letters go to the lower case (where the dialog
// has it) or the digits; digits and symbols go to each other or back to the capitals.
inline void StepTowards(testhost::Host& h, Page shown, Page target) {
  if (IsLetterPage(shown))
    TapKey(h, 29);
  else
    TapKey(h, (target == Page::kSymbols || (target == Page::kDigits && shown == Page::kSymbols)) ? 14 : 15);
}

inline void GoToPage(testhost::Host& h, Page target) {
  for (int step = 0; step < 4; ++step) {
    const Page shown = ShownPage(h);
    if (shown == target) return;
    StepTowards(h, shown, target);
  }
  ADD_FAILURE() << "page " << static_cast<int>(target) << " not reached";
}

struct KeyOnPage {
  Page page;
  int key;
};

// "-" and space stand on both letter pages and on the digits: the letter page shown is kept.
inline KeyOnPage Locate(char16_t c, Page shown) {
  if (c == u'-' || c == u' ') {
    if (IsLetterPage(shown)) return {shown, c == u'-' ? 26 : 27};
    return {Page::kDigits, c == u'-' ? 9 : 11};
  }
  if (c >= u'A' && c <= u'Z') return {Page::kUpper, c - u'A'};
  if (c >= u'a' && c <= u'z') return {Page::kLower, c - u'a'};
  if (c >= u'1' && c <= u'9') return {Page::kDigits, c - u'1'};
  if (c == u'0') return {Page::kDigits, 10};
  const size_t symbol = kSymbolKeys.find(c);
  if (symbol == std::u16string_view::npos) return {Page::kUnknown, -1};
  return {Page::kSymbols, static_cast<int>(symbol)};
}

inline void TypeChar(testhost::Host& h, char16_t c) {
  const KeyOnPage where = Locate(c, ShownPage(h));
  ASSERT_NE(where.page, Page::kUnknown) << "no key for " << static_cast<int>(c);
  GoToPage(h, where.page);
  TapKey(h, where.key);
}

inline void TypeOnKeys(testhost::Host& h, std::u16string_view text) {
  for (char16_t c : text) TypeChar(h, c);
}

// The title where the layout shows it: painted on the title line of a narrow, tall dialog
// (the last text painted there since the recorder started), else in the top bar.
inline CString ShownTitle(testhost::Host& h, const ui::DrawRecorder& recorder) {
  constexpr int kNarrowUpTo = 240;
  constexpr int kTitleLineFrom = 221;
  const CRect background = h.ControlRect(IDC_KEYPAD_BACKGROUND);
  if (background.Width() > kNarrowUpTo || background.Height() < kTitleLineFrom) return h.Title();
  const int titleLineY = (background.Height() - 242) / 2 - 2;
  CString shown;
  for (const ui::DrawCall& call : recorder.Of(ui::DrawKind::Text)) {
    if (call.points.at(0).x == 3 && call.points.at(0).y == titleLineY) shown = call.text;
  }
  return shown;
}

}  // namespace keypad
