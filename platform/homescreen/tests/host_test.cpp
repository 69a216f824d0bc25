// The home screen with probe items: what it hands an item, which modules it skips, the
// refresh every 2000 ms and the watermark under an item.
#include "home_fixture.h"

namespace {

using testhost::Host;

// The product's item installed but disabled: a start installs nothing and the probe is
// alone on the screen.
void KeepProductItemOff() { WriteItem(u"Kavio", {Text(u"DLL", u"Glimtile.dll"), Dword(u"Enabled", 0)}); }

TEST_F(HomeScreenTest, HandsTheItemItsRecordAndItsWindow) {
  KeepProductItemOff();
  WriteItem(u"Probe", {Text(u"DLL", u"probe.DLL"), Dword(u"Enabled", 1), Dword(u"Flags", 0xFFFFFFFF)});
  ProbeState* probe = Probe(u"Probe.dll");
  RunHome([&](Host& h) {
    h.Do([&] {
      const TODAYLISTITEM& record = probe->initRecord;
      EXPECT_EQ(std::u16string(record.szName), u"Probe");
      EXPECT_EQ(std::u16string(record.szDLLPath), u"probe.DLL");
      EXPECT_TRUE(record.fEnabled);
      EXPECT_EQ(record.grfFlags, 0xFFFFFFFF);
      EXPECT_EQ(record.tlit, tlitCustom);
      EXPECT_NE(record.hinstDLL, nullptr);
      EXPECT_EQ(probe->parent, AfxGetMainWnd()->m_hWnd);
      // The first query comes at once, with the record that the item was made with.
      EXPECT_EQ(probe->queries, 1);
      ASSERT_NE(probe->queriedRecord, nullptr);
      EXPECT_TRUE(static_cast<bool>(probe->queriedRecord->hwndCustom));
    });
  });
}

// A module lacking either entry is left out, and a disabled item (no window) takes no
// place: the probe is the first item shown.
TEST_F(HomeScreenTest, SkipsModulesWithoutBothEntriesAndDisabledItems) {
  WriteItem(u"A", {Text(u"DLL", u"ProbeWithoutOptions.dll"), Dword(u"Enabled", 1)});
  WriteItem(u"B", {Text(u"DLL", u"ProbeWithoutInitialize.dll"), Dword(u"Enabled", 1)});
  WriteItem(u"C", {Text(u"DLL", u"Glimtile.dll"), Dword(u"Enabled", 0)});
  WriteItem(u"D", {Text(u"DLL", u"Missing.dll"), Dword(u"Enabled", 1)});
  WriteItem(u"E", {Text(u"DLL", u"Probe.dll"), Dword(u"Enabled", 1)});
  ProbeState* withoutOptions = Probe(u"ProbeWithoutOptions.dll");
  *withoutOptions = ProbeState{};
  RunHome([&](Host& h) {
    EXPECT_EQ(withoutOptions->queries, 0);
    EXPECT_EQ(std::u16string(withoutOptions->initRecord.szName), u"");
    const Host::Capture screen = h.CaptureScreen();
    EXPECT_EQ(BlackRowFrom(screen, 200, kDesktopTop), kDesktopTop);
  });
}

TEST_F(HomeScreenTest, AsksEvery2000MsAndSizesTheItemOnlyWhenItAsks) {
  KeepProductItemOff();
  WriteItem(u"Probe", {Text(u"DLL", u"Probe.dll"), Dword(u"Enabled", 1)});
  ProbeState* probe = Probe(u"Probe.dll");
  probe->height = 20;
  RunHome([&](Host& h) {
    EXPECT_EQ(BlackRowFrom(h.CaptureScreen(), 100, kDesktopTop + 1), kDesktopTop + 19);
    h.Advance(1999);
    EXPECT_EQ(h.Query<int>([&] { return probe->queries; }), 1);
    h.Advance(1);
    EXPECT_EQ(h.Query<int>([&] { return probe->queries; }), 2);

    h.Do([&] {
      probe->height = 40;
      probe->answer = 0;
    });
    h.Advance(2000);
    EXPECT_EQ(BlackRowFrom(h.CaptureScreen(), 100, kDesktopTop + 1), kDesktopTop + 19);

    h.Do([&] { probe->answer = 1; });
    h.Advance(2000);
    const Host::Capture grown = h.CaptureScreen();
    EXPECT_EQ(BlackRowFrom(grown, 100, kDesktopTop + 1), kDesktopTop + 39);
    ExpectBackground(grown, 100, kDesktopTop + 1, kDesktopTop + 39);

    h.Do([&] { probe->height = 10; });
    h.Advance(2000);
    // The rows the item gave up show the background again.
    const Host::Capture shrunk = h.CaptureScreen();
    EXPECT_EQ(BlackRowFrom(shrunk, 100, kDesktopTop + 1), kDesktopTop + 9);
    ExpectBackground(shrunk, 100, kDesktopTop + 10, kDesktopTop + 60);
    EXPECT_EQ(h.Query<int>([&] { return probe->queries; }), 5);
  });
}

}  // namespace
