/*
 * Plays the home screen for tests of the item module. ItemTest::SetUp registers the module's path
 * and a power status, then Run builds an ItemHost, which opens a home window, loads the module and
 * looks up its two exports. A scenario creates the item, refreshes it or runs its options dialog,
 * with one TODAYLISTITEM record shared by all three. The registry helpers prepare and inspect the
 * item's key, and the pixel helpers at the end check a captured screen.
 */
#include "item_fixture.h"

#include <cstring>

#include "platform/shell.h"
#include "ui/device.h"
#include "win32_handles.h"

namespace glimtile_test {

namespace {

constexpr const char16_t* kHomeClass = u"GlimtileTestHome";
constexpr UINT kOptionsTemplate = 500;

// Answers the item's request for a background with a flat fill, so a test can compare exact
// pixels. The info structure belongs to the sender and is read only while the message is being
// handled.
LRESULT HomeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TODAYM_DRAWWATERMARK) {
    const auto* info = reinterpret_cast<const TODAYDRAWWATERMARKINFO*>(lParam);
    ui::DcOf(info->hdc)->FillSolidRect(&info->rc, kWatermark);
    return TRUE;
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(hwnd, &paint);
    RECT client{};
    GetClientRect(hwnd, &client);
    ui::DcOf(dc)->FillSolidRect(&client, kHomeColour);
    EndPaint(hwnd, &paint);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The module's dialog procedure, seen through one that notes the dialog's handle.
DLGPROC g_moduleOptions = nullptr;
// Null except between the dialog's WM_INITDIALOG and WM_DESTROY.
HWND g_dialog;

// Notes the handle before forwarding, and passes the module's answer back unchanged.
// g_moduleOptions must be set before the dialog opens.
INT_PTR NotingOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) g_dialog = dialog;
  if (message == WM_DESTROY) g_dialog = HWND();
  return g_moduleOptions(dialog, message, wParam, lParam);
}

}  // namespace

RegValue Dword(std::u16string name, DWORD value) {
  const auto* bytes = reinterpret_cast<const BYTE*>(&value);
  return {std::move(name), REG_DWORD, std::vector<BYTE>(bytes, bytes + sizeof value)};
}

// The stored size includes the terminator: a three-letter text takes (3 + 1) * 2 = 8 bytes.
RegValue Text(std::u16string name, const std::u16string& text) {
  const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  return {std::move(name), REG_SZ, std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(char16_t))};
}

void WriteItemKey(const std::u16string& subkey, const std::vector<RegValue>& values) {
  const std::u16string path = std::u16string(kItemsKey) + u"\\" + subkey;
  HKEY key = nullptr;
  // A failed assertion leaves the function here, so no value is written through a null key; a
  // failed write below is reported and the loop goes on.
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (const RegValue& v : values) {
    EXPECT_EQ(RegSetValueEx(key, v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size())),
              ERROR_SUCCESS);
  }
  RegCloseKey(key);
}

namespace {

LONG QueryFlags(const std::u16string& subkey, DWORD& type, DWORD& value) {
  const std::u16string path = std::u16string(kItemsKey) + u"\\" + subkey;
  HKEY key = nullptr;
  // Any failure to open the key is reported as a missing file, which both callers take as no
  // flags.
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, 0, &key) != ERROR_SUCCESS) return ERROR_FILE_NOT_FOUND;
  DWORD size = sizeof value;
  const LONG status = RegQueryValueEx(key, u"Flags", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return status;
}

}  // namespace

// Empty when the key or value is missing, when the type is not REG_DWORD, or when the data is
// longer than four bytes.
std::optional<DWORD> ReadFlags(const std::u16string& subkey) {
  DWORD type = REG_NONE, value = 0;
  if (QueryFlags(subkey, type, value) != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
  return value;
}

bool HasFlags(const std::u16string& subkey) {
  DWORD type = REG_NONE, value = 0;
  const LONG status = QueryFlags(subkey, type, value);
  // A value too long for a DWORD still exists, so HasFlags can be true where ReadFlags gives
  // nothing.
  return status == ERROR_SUCCESS || status == static_cast<LONG>(ERROR_MORE_DATA);
}

ItemHost::ItemHost() {
  WNDCLASS homeClass{};
  homeClass.lpfnWndProc = HomeProc;
  homeClass.lpszClassName = kHomeClass;
  RegisterClass(&homeClass);
  const CRect desktop = ui::VisibleDesktop();
  home_ = CreateWindow(kHomeClass, u"", WS_VISIBLE, desktop.left, desktop.top, desktop.Width(), desktop.Height(),
                       nullptr, nullptr, nullptr, nullptr);
  Load();
}

// The item goes before the module because its window procedure lives in the module's code. The
// home window is the item's parent and goes after it, and its class can be unregistered only once
// the window is gone.
ItemHost::~ItemHost() {
  DestroyItem();
  Free();
  DestroyWindow(home_);
  UnregisterClass(kHomeClass, nullptr);
}

// A failed assertion ends only this method; the constructor that called it still completes.
void ItemHost::Load() {
  module_ = LoadLibrary(kModuleName);
  ASSERT_NE(module_, nullptr);
  initialize_ = reinterpret_cast<InitializeCustomItemFn>(GetProcAddress(module_, u"InitializeCustomItem"));
  options_ = reinterpret_cast<DLGPROC>(GetProcAddress(module_, u"CustomItemOptionsDlgProc"));
  ASSERT_NE(initialize_, nullptr);
  ASSERT_NE(options_, nullptr);
}

// Clearing module_ makes a second call do nothing. The two export pointers still refer to the
// unloaded module, so Load must run before either is used again.
void ItemHost::Free() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
}

HWND ItemHost::CreateItem(DWORD flags, BOOL enabled) {
  record_ = TODAYLISTITEM{};
  record_.tlit = tlitCustom;
  record_.fEnabled = enabled;
  record_.grfFlags = flags;
  record_.hinstDLL = module_;
  // Null when enabled is false, since the module refuses a disabled item; item_ and hwndCustom are
  // then null too.
  item_ = initialize_(&record_, home_);
  record_.hwndCustom = item_;
  return item_;
}

void ItemHost::DestroyItem() {
  if (item_) DestroyWindow(item_);
  item_ = HWND();
}

// The module sets record_.cyp while handling the query, and the window is resized only on a
// nonzero answer. With flags 16 and the battery at 50, the first call makes the window 16 pixels
// high; a second call at 50 answers 0 and leaves the window alone, even if cyp changed.
LRESULT ItemHost::Refresh() {
  const LRESULT answer = SendMessage(item_, WM_TODAYCUSTOM_QUERYREFRESHCACHE, 0, reinterpret_cast<LPARAM>(&record_));
  if (answer) {
    MoveWindow(item_, 0, 0, ui::VisibleDesktop().Width(), static_cast<int>(record_.cyp), TRUE);
    UpdateWindow(item_);
  }
  return answer;
}

void ItemHost::RunOptions() {
  g_moduleOptions = options_;
  // Stays empty while the dialog is open, as DialogBoxParam returns only after the dialog ends.
  // The record passed along is the one whose grfFlags the module updates on OK.
  optionsResult_.reset();
  optionsResult_ = DialogBoxParam(module_, MAKEINTRESOURCE(kOptionsTemplate), home_, NotingOptionsProc,
                                  reinterpret_cast<LPARAM>(&record_));
}

HWND ItemHost::Dialog() const { return g_dialog; }

CRect ItemHost::HomeRect() const { return ui::VisibleDesktop(); }

// The module path must be registered before Run, because ItemHost loads the module by name as it
// is built.
void ItemTest::SetUp() {
  platform::SetLibraryPath(kModuleName, GLIMTILE_MODULE);
  platform::SetProgramPath(u"\\Program Files\\Kavio\\Kavio.exe", "/bin/true");
  platform::SetPowerStatus(AC_LINE_ONLINE, 0, 50);
  platform::TakeDeviceCalls();
}

void ItemTest::TearDown() {
  platform::SetPowerStatus(AC_LINE_UNKNOWN);
  platform::SetProgramPath(u"\\Program Files\\Kavio\\Kavio.exe", {});
  platform::SetLibraryPath(kModuleName, {});
}

void ItemTest::Run(const std::function<void(testhost::Host&, ItemHost&)>& scenario) {
  // The home screen's application: its input goes through the application's message
  // filter, which is where the dialog's Done key is heard.
  CWinApp home;
  // Declared outside the callbacks because all three use it: one builds the host, one hands it to
  // the scenario and one destroys it.
  std::unique_ptr<ItemHost> host;
  testhost::Host::Run([&](testhost::Host&) { host = std::make_unique<ItemHost>(); },
                      [&](testhost::Host& h) { scenario(h, *host); }, [&] { host.reset(); });
}

// Counts matching pixels downward in column x until the first mismatch or the screen's end. If
// rows 10 to 13 match and 14 does not, a top of 10 gives 4; a mismatch at top gives 0.
int RowsOf(const testhost::Host::Capture& screen, int x, int top, COLORREF colour) {
  int y = top;
  while (y < screen.height && screen.Pixel(x, y) == colour) ++y;
  return y - top;
}

// The right and bottom edges are exclusive, and an empty area counts as a match.
bool ShowsOnly(const testhost::Host::Capture& screen, const CRect& area, COLORREF colour) {
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (screen.Pixel(x, y) != colour) return false;
    }
  }
  return true;
}

}  // namespace glimtile_test
