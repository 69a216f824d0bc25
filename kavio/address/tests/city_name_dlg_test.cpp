// The keypad that chooses a city of the region, on the running program over the sample town:
// the region's city names narrowed by the typed letters.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "address/city_name_dlg.h"
#include "address/tests/city_dialogs.h"
#include "address/tests/keypad_typing.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/pick_list_dlg.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "ui/drawlog.h"

using testhost::Host;
using namespace citytest;

namespace {

// Drives CCityNameDlg by taps on the hosted program and checks what the dialog leaves behind.
// OpenCityName starts the modal dialog through the host and returns a shared outcome, which is
// filled only after the dialog has closed. A test therefore taps its way out first, checks that
// the modal depth is back to 0, and only then reads the outcome. The tests cover narrowing to a
// choice, leaving without one, and a region without a city list, where free text is accepted.
constexpr UINT kFinland = 8;
constexpr UINT kSampleRegionRow = 1;  // Etelä-Suomi, whose region file lists the sample town's places
constexpr UINT kRegionWithoutFile = 2;

// The starting values are ones no test expects: 9 is neither back flag, and "unset" differs from
// the empty city of a cancelled dialog, so an outcome that was never filled fails the checks.
struct CityName {
  INT_PTR result = 0;
  UINT backFlag = 9;
  CString city = u"unset";
};

// The lambda holds its own copy of the shared pointer, so the outcome outlives a test body that an
// ASSERT leaves while the dialog is still open.
std::shared_ptr<CityName> OpenCityName(Host& h, UINT regionRow) {
  auto outcome = std::make_shared<CityName>();
  h.Do([outcome, regionRow] {
    CCityNameDlg dlg(GetMainFrame()->MapView());
    dlg.countryIndex = kFinland;
    dlg.regionIndex = regionRow;
    outcome->result = dlg.DoModal();
    outcome->backFlag = dlg.backFlag;
    outcome->city = dlg.result;
  });
  return outcome;
}

// In the order the list shows them; their first letters are the keys K, L, M, N and R expected
// below.
const std::vector<CString> kSampleCities{u"KOSKELA", u"LEHTOLA", u"M\u00C4KEL\u00C4", u"NIEMI", u"RANTALA"};

TEST(CityNameDlg, TypedLettersNarrowTheRegionsCities) {
  for (const testhost::HostOptions& screen : kScreens) {
    kaviotest::SampleTown town;
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          auto chosen = OpenCityName(h, kSampleRegionRow);
          // Five names: the list is up at once.
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(h.Title(), CString(u"City Name"));
          EXPECT_EQ(Rows(h), kSampleCities);
          Shoot(h, "city-name-list-" + ScreenName(screen));
          // The list's Back returns to the keys, which continue the names only.
          h.Tap(h.ControlCentre(IDC_PICK_EXTRA));
          ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
          EXPECT_EQ(EnabledLetters(h), "KLMNR");
          // One letter is enough here: M leaves a single name, and the list opens without OK.
          keypad::TypeOnKeys(h, u"M");
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(Rows(h), std::vector<CString>{u"M\u00C4KEL\u00C4"});
          // Created before the tap so that it records the keypad being drawn, from which
          // ShownTitle takes the title.
          ui::DrawRecorder recorder;
          h.Tap(h.ControlCentre(IDC_PICK_EXTRA));
          ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
          // A with diaeresis continues the typed M on the plain A key.
          EXPECT_EQ(EnabledLetters(h), "A");
          EXPECT_EQ(keypad::ShownTitle(h, recorder), CString(u"City Name"));
          Shoot(h, "city-name-keys-" + ScreenName(screen));
          // The M typed earlier is still held, so this makes MA, which matches the accented name.
          keypad::TypeOnKeys(h, u"A");
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          TapRow(h, 0);
          h.Tap(h.ControlCentre(IDOK));
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_EQ(chosen->result, IDOK);
          // The answer is the city's own spelling with its accents, not the typed MA.
          EXPECT_EQ(chosen->city, CString(u"M\u00C4KEL\u00C4"));
        },
        screen);
  }
}

TEST(CityNameDlg, WaysOutWithoutAChoice) {
  // Only Back on the keypad sets the flag to 1. The list's Cancel and the keypad's IDCANCEL button
  // both leave it 0, though all three ways return IDCANCEL.
  enum class Leave { kListCancel, kKeypadBack, kKeypadMap };
  const struct {
    Leave leave;
    UINT backFlag;
  } cases[] = {{Leave::kListCancel, 0}, {Leave::kKeypadBack, 1}, {Leave::kKeypadMap, 0}};
  kaviotest::SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    for (const auto& c : cases) {
      auto chosen = OpenCityName(h, kSampleRegionRow);
      ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
      if (c.leave == Leave::kListCancel) {
        h.Tap(h.ControlCentre(IDCANCEL));
      } else {
        // With five names the list opens first, so the keypad can be reached only through the
        // list's extra button.
        h.Tap(h.ControlCentre(IDC_PICK_EXTRA));
        h.Tap(h.ControlCentre(c.leave == Leave::kKeypadBack ? IDC_KEYPAD_BACK : IDCANCEL));
      }
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(chosen->result, IDCANCEL);
      EXPECT_EQ(chosen->backFlag, c.backFlag);
      EXPECT_EQ(chosen->city, CString());
    }
  });
}

TEST(CityNameDlg, WithoutACityListAnyTextIsTaken) {
  kaviotest::SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    auto chosen = OpenCityName(h, kRegionWithoutFile);
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    EXPECT_EQ(EnabledLetters(h), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // With no names to narrow, the space and the digit are taken too, and the text comes back as
    // typed.
    keypad::TypeOnKeys(h, u"OULU 9");
    EXPECT_TRUE(h.ControlEnabled(IDOK));
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(chosen->result, IDOK);
    EXPECT_EQ(chosen->city, CString(u"OULU 9"));
  });
}

}  // namespace
