// The options dialog: the radio button that the registry gives, what OK and Cancel keep,
// the title's look and the two lines.
#include <string>

#include "item_fixture.h"
#include "platform/shell.h"
#include "ui/device.h"
#include "ui/drawlog.h"
#include "win32_handles.h"

namespace glimtile_test {
namespace {

using testhost::Host;

constexpr UINT kOptionsTemplate = 500;
constexpr int kTitle = 101;
constexpr int kSmall = 103;
constexpr int kMedium = 104;
constexpr int kLarge = 105;
// Checked walks the buttons in this order, so more than one checked button would be listed from
// small to large.
constexpr int kButtons[] = {kSmall, kMedium, kLarge};
// A COLORREF keeps red in its lowest byte and blue in its third, so this is blue 0x9C without red
// or green.
constexpr COLORREF kTitleColour = 0x9C0000;
constexpr COLORREF kWhite = RGB(0xff, 0xff, 0xff);

// The flags come as a whole RegValue, not as a number, so that a case can also store "Flags" as
// text or binary.
std::vector<RegValue> Glimtile(RegValue flags) { return {Text(u"DLL", kModuleName), Dword(u"Enabled", 1), flags}; }

// The radio buttons checked in the dialog now up.
std::vector<int> Checked(Host& h, ItemHost& item) {
  // The dialog is asked on the UI thread. The result is a list, not one id, so that no checked
  // button, or two at once, also differs from the single id a test expects.
  return h.Query<std::vector<int>>([&] {
    std::vector<int> checked;
    for (int id : kButtons) {
      if (IsDlgButtonChecked(item.Dialog(), id) == BST_CHECKED) checked.push_back(id);
    }
    return checked;
  });
}

// Returns with the dialog still up, waiting for input. A failed ASSERT leaves this helper alone;
// the scenario that called it runs on.
void OpenOptions(Host& h, ItemHost& item) {
  h.Do([&] { item.RunOptions(); });
  ASSERT_EQ(h.TopDialogId(), kOptionsTemplate);
}

// One state of the registry, as subkeys with their values, and the id of the one button that must
// then be checked.
struct Stored {
  const char* what;
  std::vector<std::pair<std::u16string, std::vector<RegValue>>> keys;
  int checked;
};

// The height read from the item's own key, found by its "DLL" value; anything that does not
// read as the item's DWORD "Flags" checks the largest height.
TEST_F(ItemTest, OptionsCheckTheButtonOfTheStoredHeight) {
  const std::u16string longName(10000, u'x');
  // The borders lie between 15 (small) and 16 (medium), and 19 is still medium; 0 and 30 are
  // outside the accepted heights and give the largest. In "long value first" the search must pass
  // over A, whose "DLL" is 10000 characters long, and reach the 16 in B. In "first match in name
  // order" B is written first, yet the 16 of A counts, not the 5 of B.
  const Stored cases[] = {
      {"no items", {}, kLarge},
      {"16", {{u"Kavio", Glimtile(Dword(u"Flags", 16))}}, kMedium},
      {"19", {{u"Kavio", Glimtile(Dword(u"Flags", 19))}}, kMedium},
      {"15", {{u"Kavio", Glimtile(Dword(u"Flags", 15))}}, kSmall},
      {"5", {{u"Kavio", Glimtile(Dword(u"Flags", 5))}}, kSmall},
      {"0", {{u"Kavio", Glimtile(Dword(u"Flags", 0))}}, kLarge},
      {"30", {{u"Kavio", Glimtile(Dword(u"Flags", 30))}}, kLarge},
      {"all ones", {{u"Kavio", Glimtile(Dword(u"Flags", 0xFFFFFFFF))}}, kLarge},
      {"text flags", {{u"Kavio", Glimtile(Text(u"Flags", u"16"))}}, kLarge},
      {"binary flags", {{u"Kavio", Glimtile({u"Flags", REG_BINARY, {5, 0}})}}, kLarge},
      {"no flags", {{u"Kavio", {Text(u"DLL", kModuleName)}}}, kLarge},
      {"another module's key", {{u"Other", {Text(u"DLL", u"Other.dll"), Dword(u"Flags", 5)}}}, kLarge},
      {"letter case", {{u"Kavio", {Text(u"DLL", u"GLIMTILE.DLL"), Dword(u"Flags", 5)}}}, kSmall},
      {"name as a prefix", {{u"Kavio", {Text(u"DLL", u"Glimtile.dll.old"), Dword(u"Flags", 5)}}}, kLarge},
      {"name and more than the read holds",
       {{u"Kavio", {Text(u"DLL", kModuleName + std::u16string(260, u' ')), Dword(u"Flags", 5)}}},
       kLarge},
      {"long value first",
       {{u"A", {Text(u"DLL", longName), Dword(u"Flags", 5)}}, {u"B", Glimtile(Dword(u"Flags", 16))}},
       kMedium},
      {"first match in name order",
       {{u"B", Glimtile(Dword(u"Flags", 5))}, {u"A", Glimtile(Dword(u"Flags", 16))}},
       kMedium},
  };
  for (const Stored& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own root; on a shared one the subkeys of earlier cases would still be
    // found.
    testhost::FreshDataRoot root;
    for (const auto& [subkey, values] : c.keys) WriteItemKey(subkey, values);
    Run([&](Host& h, ItemHost& item) {
      OpenOptions(h, item);
      EXPECT_EQ(Checked(h, item), std::vector<int>{c.checked});
    });
  }
}

// The height in the registry before the dialog, the button tapped, and the height expected after
// OK: 5 for small, 16 for medium, 20 for large.
struct Choice {
  DWORD stored;
  int tapped;
  DWORD kept;
};

// The left soft key's label as a user taps it: "Done", the dialog's OK.
void TapDone(Host& h) {
  // A quarter of the width is the middle of the left half, and half a bar height above the lower
  // edge is the middle of the bar: on a screen 240 wide, x is 60.
  const CSize screen = ui::ScreenSize();
  h.Tap(screen.cx / 4, screen.cy - ui::kBottomBarHeight / 2);
}

// OK keeps the checked height as the item's DWORD "Flags" and in the home screen's record.
TEST_F(ItemTest, OptionsOkKeepsTheChosenHeight) {
  // The last case taps the button that is already checked, and 16 must stay 16.
  const Choice cases[] = {{16, kSmall, 5}, {5, kLarge, 20}, {20, kMedium, 16}, {16, kMedium, 16}};
  for (const Choice& c : cases) {
    SCOPED_TRACE(c.kept);
    testhost::FreshDataRoot root;
    WriteItemKey(u"Kavio", Glimtile(Dword(u"Flags", c.stored)));
    Run([&](Host& h, ItemHost& item) {
      // The record gets the stored flags here, before the dialog opens, so the check of grfFlags
      // below shows what OK wrote into it.
      h.Do([&] { item.CreateItem(c.stored); });
      OpenOptions(h, item);
      h.Tap(h.ControlCentre(c.tapped));
      TapDone(h);
      EXPECT_EQ(h.ModalDepth(), 0u);
      // The result is empty until the dialog ends, and an empty optional equals no value, so a
      // dialog still open fails here too.
      EXPECT_EQ(item.OptionsResult(), IDOK);
      // ReadFlags gives a value for a DWORD alone, so this checks the type stored as well as the
      // number.
      EXPECT_EQ(ReadFlags(u"Kavio"), c.kept);
      EXPECT_EQ(item.Record().grfFlags, c.kept);
    });
  }
}

TEST_F(ItemTest, OptionsCancelChangesNothing) {
  WriteItemKey(u"Kavio", Glimtile(Dword(u"Flags", 16)));
  Run([&](Host& h, ItemHost& item) {
    h.Do([&] { item.CreateItem(16); });
    OpenOptions(h, item);
    // A choice that differs from the stored 16 has to be pending; otherwise Cancel would have
    // nothing to drop and the checks below would prove nothing.
    h.Tap(h.ControlCentre(kSmall));
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(item.OptionsResult(), IDCANCEL);
    EXPECT_EQ(ReadFlags(u"Kavio"), 16u);
    EXPECT_EQ(item.Record().grfFlags, 16u);
  });
}

// Without its own key the item stores nothing, not even in another module's key.
TEST_F(ItemTest, OptionsWithoutTheItemsKeyStoreNothing) {
  WriteItemKey(u"Other", {Text(u"DLL", u"Other.dll")});
  Run([&](Host& h, ItemHost& item) {
    OpenOptions(h, item);
    EXPECT_EQ(Checked(h, item), std::vector<int>{kLarge});
    h.Tap(h.ControlCentre(kSmall));
    TapDone(h);
    EXPECT_EQ(h.ModalDepth(), 0u);
    // HasFlags accepts a value of any type, so a "Flags" stored as something other than a DWORD
    // would be noticed too.
    EXPECT_FALSE(HasFlags(u"Other"));
    EXPECT_FALSE(HasFlags(u"Kavio"));
  });
}

// The title in its font and colour on white, as the dialog gives them to the title static
// (and to no other control), and the two black lines across the dialog.
TEST_F(ItemTest, OptionsTitleAndLines) {
  Run([&](Host& h, ItemHost& item) {
    // Made before the dialog opens, so that the lines of its first painting are recorded.
    ui::DrawRecorder recorder;
    OpenOptions(h, item);
    // The whole list is compared, so any further device call recorded by then fails the test.
    EXPECT_EQ(platform::TakeDeviceCalls(), std::vector<std::string>{"SHInitDialog 3"});

    struct Look {
      LRESULT brush;
      CString face;
      LOGFONT font{};
      COLORREF text = 0;
    };
    // Sends the colour message by hand with a DC of its own, then reads back what the dialog set
    // in that DC; the brush is the message's result.
    auto lookOf = [&](int control) {
      return h.Query<Look>([&] {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        Look look;
        const HWND target = GetDlgItem(item.Dialog(), control);
        look.brush = SendMessage(item.Dialog(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(ui::HandleOf(&dc)),
                                 static_cast<LPARAM>(target.id));
        CFont plain;
        // Selecting another font returns the one selected before, which is the font the dialog
        // chose. Its LOGFONT is copied because the DC lasts no longer than this query.
        if (CFont* selected = dc.SelectObject(&plain)) look.font = selected->logFont;
        look.text = dc.GetTextColor();
        return look;
      });
    };
    const Look title = lookOf(kTitle);
    EXPECT_EQ(title.brush, reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(CString(title.font.lfFaceName), CString(u"Tahoma"));
    // A negative lfHeight gives the height of the characters, not of the whole cell: 11 pixels
    // here.
    EXPECT_EQ(title.font.lfHeight, -11);
    EXPECT_EQ(title.font.lfWeight, 600);
    EXPECT_EQ(title.text, kTitleColour);
    EXPECT_EQ(lookOf(kSmall).brush, 0);

    const Host::Capture screen = h.CaptureScreen();
    const CRect titleRect = h.ControlRect(kTitle);
    // The message above shows what the dialog answers; these counts show that it reaches the
    // screen. Pixels of any other colour, such as blended edges of letters, go into neither count,
    // and white must outnumber the text.
    int titlePixels = 0, whitePixels = 0;
    for (int y = titleRect.top; y < titleRect.bottom; ++y) {
      for (int x = titleRect.left; x < titleRect.right; ++x) {
        titlePixels += screen.Pixel(x, y) == kTitleColour;
        whitePixels += screen.Pixel(x, y) == kWhite;
      }
    }
    EXPECT_GT(titlePixels, 0);
    EXPECT_GT(whitePixels, titlePixels);

    const CRect client = h.Query<CRect>([&] {
      RECT r{};
      GetClientRect(item.Dialog(), &r);
      return CRect(r);
    });
    std::vector<LONG> rows;
    for (const ui::DrawCall& line : recorder.Of(ui::DrawKind::Polyline)) {
      ASSERT_EQ(line.points.size(), 2u);
      // Lines in another colour or not horizontal are skipped, not failed, since other parts of
      // the dialog may draw them.
      if (line.penColour != RGB(0, 0, 0) || line.points[0].y != line.points[1].y) continue;
      EXPECT_EQ(line.points[0].x, client.left);
      EXPECT_EQ(line.points[1].x, client.right);
      rows.push_back(line.points[0].y);
    }
    // The dialog may be painted more than once, and unique drops just neighbouring equals, so the
    // rows are sorted first: 23, 93, 23, 93 becomes 23, 23, 93, 93 and then 23, 93.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    EXPECT_EQ(rows, (std::vector<LONG>{23, 93}));
  });
}

}  // namespace
}  // namespace glimtile_test
