// The item module loaded as the home screen loads it, under a parent window of the test
// that stands in for the home screen: it paints its own colour and answers the watermark
// request with another, so that the screen shows where the item is and what it drew.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "testhost/host.h"
#include "ui/today.h"
#include "ui/win32.h"

namespace glimtile_test {

constexpr COLORREF kWatermark = RGB(0x30, 0xa0, 0x60);
constexpr COLORREF kHomeColour = RGB(0x90, 0x90, 0x90);

constexpr const char16_t* kItemsKey = u"Software\\Microsoft\\today\\items";
constexpr const char16_t* kModuleName = u"Glimtile.dll";
constexpr const char* kProgramStart = "StartProcess \\Program Files\\Kavio\\Kavio.exe in \\Program Files\\Kavio";

struct RegValue {
  std::u16string name;
  DWORD type;
  std::vector<BYTE> data;
};
RegValue Dword(std::u16string name, DWORD value);
RegValue Text(std::u16string name, const std::u16string& text);
// A subkey of the home screen's items with these values.
void WriteItemKey(const std::u16string& subkey, const std::vector<RegValue>& values);
// "Flags" of the subkey when it is a DWORD.
std::optional<DWORD> ReadFlags(const std::u16string& subkey);
// Whether the subkey has a "Flags" value of any type.
bool HasFlags(const std::u16string& subkey);

// The module and the window standing in for the home screen, all used on the UI thread.
class ItemHost {
 public:
  ItemHost();
  ~ItemHost();
  ItemHost(const ItemHost&) = delete;
  ItemHost& operator=(const ItemHost&) = delete;

  void Load();
  void Free();
  bool Loaded() const { return module_ != nullptr; }
  // The item window for a record with these option flags (none when disabled).
  HWND CreateItem(DWORD flags, BOOL enabled = TRUE);
  void DestroyItem();
  // The refresh query; when the item asks for it, it is sized to its record's height and
  // drawn again, as the home screen does.
  LRESULT Refresh();
  // Runs the options dialog over the home window (modal: from Host::Do it returns while the
  // dialog waits for input; the result arrives when it ends).
  void RunOptions();

  TODAYLISTITEM& Record() { return record_; }
  HWND Item() const { return item_; }
  HWND Dialog() const;
  std::optional<INT_PTR> OptionsResult() const { return optionsResult_; }
  // The home window's place on the device screen.
  CRect HomeRect() const;

 private:
  HMODULE module_ = nullptr;
  InitializeCustomItemFn initialize_ = nullptr;
  DLGPROC options_ = nullptr;
  HWND home_;
  HWND item_;
  TODAYLISTITEM record_{};
  std::optional<INT_PTR> optionsResult_;
};

// A test on a fresh data root with "Glimtile.dll" pointed at the built module and the
// program's device path at a harmless one.
class ItemTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs the scenario with the host's ItemHost made and removed on the UI thread.
  void Run(const std::function<void(testhost::Host&, ItemHost&)>& scenario);

  testhost::FreshDataRoot root_;
};

// Rows from `top` down at column x that show `colour`.
int RowsOf(const testhost::Host::Capture& screen, int x, int top, COLORREF colour);
bool ShowsOnly(const testhost::Host::Capture& screen, const CRect& area, COLORREF colour);

}  // namespace glimtile_test
