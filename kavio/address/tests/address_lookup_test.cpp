// The address search on the running program: its first step (how to search, the region, the
// postal code and the region's map) and the lookup's failures, driven by taps on the menus and
// the keypad.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "address/tests/keypad_typing.h"
#include "address/tests/region_profile.h"
#include "frame/button_menu_dlg.h"
#include "frame/kavio_app.h"
#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "region_writer.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"

using testhost::Host;

using addresstest::OpenIndexFiles;
using addresstest::WriteRegion;

namespace {

using addresstest::kFinland;
using addresstest::kFinlandSouth;
constexpr int kUsa = 0;
constexpr int kCaliforniaRow = 4;  // "CA-California"
constexpr int kMenuStart = 4;
constexpr int kCityNameItem = IDC_MENU_ITEM_FIRST;
constexpr int kPostalCodeItem = IDC_MENU_ITEM_FIRST + 1;
constexpr int kStreetNameItem = IDC_MENU_ITEM_FIRST + 2;
constexpr int kKeepRegionItem = IDC_MENU_ITEM_FIRST;
constexpr int kDownloadMessageMs = 5000;

void Shoot(Host& h, const std::string& name) {
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + name + ".png"));
}

int Setting(Host& h, const char16_t* name) {
  return h.Query<int>([name] { return static_cast<int>(AfxGetApp()->GetProfileInt(u"Settings", name, -1)); });
}

int OpenMapCount(Host& h) {
  return h.Query<int>([] { return dynamic_cast<CKavio6Doc*>(GetMainFrame()->MapView()->GetDocument())->mapCount; });
}

struct RegionStep {
  int result = -100;
  UINT byPostalCode = 7;
  CString text = u"unset";
};

// Starts the step on the program's thread; it stays open under its dialogs.
std::shared_ptr<RegionStep> StartRegionStep(Host& h, int entryMode = 0, BOOL allowOtherCity = FALSE) {
  auto step = std::make_shared<RegionStep>();
  h.Do([step, entryMode, allowOtherCity] {
    step->result = GetMainFrame()->MapView()->SelectSearchRegion(kMenuStart, step->byPostalCode, step->text, entryMode,
                                                                 TRUE, allowOtherCity);
  });
  return step;
}

// From the region menu: "Zip/Postal Code", the region kept, the code typed and confirmed.
void TypePostalCode(Host& h, std::u16string_view code) {
  ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
  h.Tap(h.ControlCentre(kPostalCodeItem));
  ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);  // the country step
  h.Tap(h.ControlCentre(kKeepRegionItem));
  ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
  EXPECT_EQ(keypad::ShownPage(h), keypad::Page::kDigits);
  keypad::TypeOnKeys(h, code);
  h.Tap(h.ControlCentre(IDOK));
}

void RunOnSampleTown(const std::function<void(kaviotest::SampleTown&)>& files,
                     const std::function<void(Host&)>& scenario, testhost::HostOptions screen = {}) {
  addresstest::TownInItsRegion town;
  files(town);
  Host::RunProgram(theApp, {town.Map()}, scenario, screen);
}

// The sample region's file naming the sample town and a second map for the place `place`.
void PutSampleRegionFile(kaviotest::SampleTown& town, const std::string& map, const std::string& place) {
  std::string error;
  const auto path = town.root.Path() / "My Documents" / "EUR" / "FIN_Etel\xC3\xA4-Suomi.src";
  ASSERT_TRUE(regionwrite::writeRegionFile(path.string(),
                                           {{"lehtola.tgx", {"LEHTOLA", "17100", "17120"}}, {map, {place}}}, &error))
      << error;
}

TEST(RegionStep, MenuOffersTheThreeWaysAndStreetNameAsksNothingMore) {
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    RunOnSampleTown([](kaviotest::SampleTown&) {},
                    [&](Host& h) {
                      auto step = StartRegionStep(h);
                      ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
                      EXPECT_EQ(h.ControlText(kCityNameItem), CString(u"City Name"));
                      EXPECT_EQ(h.ControlText(kPostalCodeItem), CString(u"Zip/Postal Code"));
                      EXPECT_EQ(h.ControlText(kStreetNameItem), CString(u"Street Name"));
                      Shoot(h, "address-menu-" + std::to_string(screen.width) + "x" + std::to_string(screen.height));
                      h.Tap(h.ControlCentre(kStreetNameItem));
                      EXPECT_EQ(h.ModalDepth(), 0u);
                      EXPECT_EQ(step->result, 1);
                      EXPECT_EQ(step->text, CString());
                    },
                    screen);
  }
}

TEST(RegionStep, PostalCodesStayInTheCountryThatHoldsThem) {
  const struct {
    const char16_t* code;
    int country, state;
    int result;
  } cases[] = {
      // A Finnish code that the sample region's file lists: the search stays in Finland, in the
      // sample town's map, which is open.
      {u"17120", kFinland, kFinlandSouth, 1},
      // A five-digit code no Finnish region knows is a US ZIP code: USA and California stored;
      // California has no region file here, so there is no map to open.
      {u"90731", kUsa, kCaliforniaRow, 1},
      // Not five digits: no switch, and the region does not hold it (its message, then 0).
      {u"9073", kFinland, kFinlandSouth, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.code).ToUtf8());
    RunOnSampleTown([](kaviotest::SampleTown&) {},
                    [&](Host& h) {
                      auto step = StartRegionStep(h);
                      TypePostalCode(h, c.code);
                      if (h.TopDialogId() == IDD_MESSAGE) h.Advance(kDownloadMessageMs);
                      EXPECT_EQ(h.ModalDepth(), 0u);
                      EXPECT_EQ(step->result, c.result);
                      EXPECT_EQ(step->byPostalCode, 1u);
                      EXPECT_EQ(step->text, CString(c.code));
                      EXPECT_EQ(h.Query<int>([] { return GetMainFrame()->MapView()->address.countryIndex; }),
                                c.country);
                      EXPECT_EQ(h.Query<int>([] { return GetMainFrame()->MapView()->address.stateIndex; }), c.state);
                      EXPECT_EQ(Setting(h, u"CountryIndex"), c.country);
                      EXPECT_EQ(Setting(h, u"StateIndex"), c.state);
                      EXPECT_EQ(OpenMapCount(h), 1);
                    });
  }
}

TEST(RegionStep, BackShowsTheMenuAgainAndCancelStops) {
  RunOnSampleTown([](kaviotest::SampleTown&) {},
                  [](Host& h) {
                    // Back from the postal code: the menu again; its cancel ends the step.
                    auto step = StartRegionStep(h);
                    h.Tap(h.ControlCentre(kPostalCodeItem));
                    h.Tap(h.ControlCentre(kKeepRegionItem));
                    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
                    h.Tap(h.ControlCentre(IDC_KEYPAD_BACK));
                    ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
                    EXPECT_EQ(h.ControlText(kCityNameItem), CString(u"City Name"));
                    h.Tap(h.ControlCentre(IDCANCEL));
                    EXPECT_EQ(h.ModalDepth(), 0u);
                    EXPECT_EQ(step->result, 0);

                    // The keypad's Map key ends the step at once.
                    step = StartRegionStep(h);
                    h.Tap(h.ControlCentre(kPostalCodeItem));
                    h.Tap(h.ControlCentre(kKeepRegionItem));
                    h.Tap(h.ControlCentre(IDCANCEL));
                    EXPECT_EQ(h.ModalDepth(), 0u);
                    EXPECT_EQ(step->result, 0);

                    // The country step's cancel too.
                    step = StartRegionStep(h);
                    h.Tap(h.ControlCentre(kPostalCodeItem));
                    h.Tap(h.ControlCentre(IDCANCEL));
                    EXPECT_EQ(h.ModalDepth(), 0u);
                    EXPECT_EQ(step->result, 0);
                  });
}

TEST(RegionStep, RegionMapOpenedOrAskedFor) {
  // The place lies in a map that is not open: opened through the frame when the device
  // holds it, else the user is told to download it.
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present ? "present" : "absent");
    RunOnSampleTown(
        [&](kaviotest::SampleTown& town) {
          PutSampleRegionFile(town, "koski.tgx", "17140");
          if (!present) return;
          std::filesystem::path map(KAVIO_SAMPLE_MAP);
          const auto folder = town.root.Path() / "My Documents";
          std::filesystem::copy_file(map, folder / "koski.tgx");
          std::filesystem::copy_file(map.replace_extension(".inx"), folder / "koski.inx");
        },
        [&](Host& h) {
          auto step = StartRegionStep(h);
          TypePostalCode(h, u"17140");
          if (present) {
            EXPECT_EQ(h.ModalDepth(), 0u);
            EXPECT_EQ(step->result, 1);
            EXPECT_EQ(OpenMapCount(h), 2);
            return;
          }
          ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
          CString shown = h.ControlText(IDC_MESSAGE_TEXT);
          EXPECT_EQ(shown.Find(u"Download map file:"), 0) << shown.ToUtf8();
          EXPECT_GT(shown.Find(u"koski.tgx"), 0) << shown.ToUtf8();
          Shoot(h, "download-map-file");
          h.Advance(kDownloadMessageMs - 1);
          EXPECT_EQ(h.TopDialogId(), IDD_MESSAGE);
          h.Advance(1);
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_EQ(step->result, 0);
          EXPECT_EQ(OpenMapCount(h), 1);
        });
  }
}

// The index files the program holds open (the process's open files, read from /proc).
// An index header (stored with the byte transform) holding `version`.
void WriteIndexOfVersion(const std::filesystem::path& path, const std::string& version) {
  const std::string rest = "!" + version + "!@!Etel\xE4-Suomi!0!x!x!x!x!";
  char length[21];
  std::snprintf(length, sizeof length, "%020zu", rest.size() + 20);
  std::string text = length + rest;
  for (char& c : text) c = static_cast<char>(static_cast<unsigned char>(c) + 0x80);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

struct Lookup {
  int result = -100;
  BinPoint point{-1, -1};
};

std::shared_ptr<Lookup> StartLookup(Host& h, int crossStreet) {
  auto lookup = std::make_shared<Lookup>();
  h.Do(
      [lookup, crossStreet] { lookup->result = GetMainFrame()->MapView()->AddressLookup(lookup->point, crossStreet); });
  return lookup;
}

// The lookup's failures before any street is asked for: the message, 0, nothing set and no
// index file left open.
TEST(AddressLookup, FailuresBeforeTheStreetEndWithTheirMessage) {
  const struct {
    const char* name;
    bool withMap;
    std::function<void(kaviotest::SampleTown&)> damage;
    const char16_t* message;
  } cases[] = {
      {"no map open", false, [](kaviotest::SampleTown&) {}, u"Please open a map first!"},
      {"index missing", true,
       [](kaviotest::SampleTown& town) { std::filesystem::remove(town.root.Path() / "My Documents" / "lehtola.inx"); },
       u"Error to open index file"},
      {"index of version 9", true,
       [](kaviotest::SampleTown& town) { WriteIndexOfVersion(town.root.Path() / "My Documents" / "lehtola.inx", "9"); },
       u"Map version 0.09 is incompatible with application."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    addresstest::TownInItsRegion town;
    const std::vector<std::string> maps = c.withMap ? std::vector<std::string>{town.Map()} : std::vector<std::string>{};
    Host::RunProgram(theApp, maps, [&](Host& h) {
      // Damaged after the start, which reads the index's centre.
      c.damage(town);
      h.Do([] { GetMainFrame()->MapView()->foundPlaceText = u"kept"; });
      auto lookup = StartLookup(h, 0);
      ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
      h.Tap(h.ControlCentre(kStreetNameItem));
      ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
      EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), CString(c.message));
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(lookup->result, 0);
      EXPECT_EQ(h.Query<CString>([] { return GetMainFrame()->MapView()->foundPlaceText; }), CString(u"kept"));
      EXPECT_EQ(h.Query<int>([] { return GetMainFrame()->MapView()->routeState.destination.count; }), 0);
      EXPECT_EQ(OpenIndexFiles(), 0);
    });
  }
}

}  // namespace
