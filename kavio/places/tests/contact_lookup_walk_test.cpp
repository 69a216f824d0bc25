// A person driving to a contact: Find > Outlook Contacts, the contact picked, its address found
// on the sample town through the postal code's streets, the position kept in the card, and
// the next lookup going straight to the kept point. Expected points come from the town's
// layout, never from the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "address/tests/city_dialogs.h"
#include "address/tests/keypad_typing.h"
#include "address/tests/region_profile.h"
#include "address/tests/town_walks.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/message_dlg.h"
#include "resources/resource.h"
#include "stand_in_files.h"
#include "temp_root.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"

using testhost::Host;
using walktest::ChooseRow;
using walktest::ExpectNear;
using walktest::HousePoint;
using walktest::PointOfText;

namespace {

constexpr int kUsa = 0;
constexpr int kCalifornia = 4;
constexpr int kDestinationRow = 0;
constexpr char16_t kStoreQuestion[] = u"Would you like to store the latitude & longitude to this Contact?";
constexpr char16_t kExtendQuestion[] = u"No address available from the contact. Would you like to extend the search?";

CMapView* View() { return GetMainFrame()->MapView(); }

std::filesystem::path ContactsOf(const testhost::FreshDataRoot& root) { return root.Path() / "Contacts"; }

// The installation's street-type table, where the program looks for it.
void InstallSuffixTable(const testhost::FreshDataRoot& root) {
  const std::filesystem::path folder = root.Path() / "Program Files" / "Kavio";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(KAVIO_SUFFIX_TABLE, folder / "Suffix.dat");
}

void WriteCard(const testhost::FreshDataRoot& root, const std::string& file, const std::string& text) {
  if (!std::filesystem::exists(root.Path() / "Program Files")) InstallSuffixTable(root);
  std::filesystem::create_directories(ContactsOf(root));
  std::ofstream(ContactsOf(root) / file, std::ios::binary) << text;
}

// A 3.0 card with lines of other programs around the address, CRLF as vCard writers end them.
std::string HomeCard(const std::string& name, const std::string& street, const std::string& city,
                     const std::string& code) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:walk-1\r\nFN:" + name + "\r\nN:" + name +
         ";;;;\r\nitem1.TEL;TYPE=CELL:+358 40 123\r\nADR;TYPE=HOME:;;" + street + ";" + city + ";;" + code +
         ";Finland\r\nX-OTHER-APP:keep me\\, as I am\r\nEND:VCARD\r\n";
}

void StartContactLookup(Host& h) {
  h.Do([] { GetMainFrame()->PostMessage(WM_COMMAND, ID_FIND_CONTACT_SET_AS); });
}

// The message box on top shows `text`; `answer` (IDOK yes, IDCANCEL no) closes it.
void Answer(Host& h, const CString& text, int answer) {
  ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
  EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), text);
  h.Tap(h.ControlCentre(answer));
}

// "Set as:" on top: Destination, and the route that follows.
void SetAsDestination(Host& h, std::size_t base) {
  ASSERT_EQ(h.Title(), CString(u"Set as:"));
  citytest::TapRow(h, kDestinationRow);
  h.Tap(h.ControlCentre(IDOK));
  EXPECT_EQ(h.ModalDepth(), base);
}

}  // namespace

// The contact's home address, house number in front: its only contact opens the pick list at
// once, the postal code's streets start from its street, the locator places the house, and the
// kept position lands in the card with every other line as it was. The next lookup of the
// contact asks nothing and goes to the kept point.
TEST(ContactWalk, AContactFoundByPostalCodeKeepsItsPositionForNextTime) {
  addresstest::TownInItsRegion town;
  const std::string card = HomeCard("Virtanen\\, Anna", "1201 Lepp\xC3\xA4katu", "Lehtola", "17100");
  WriteCard(town.root, "anna.vcf", card);
  const BinPoint house = HousePoint("Lepp\xC3\xA4katu", 1201);
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const std::size_t base = h.ModalDepth();
    StartContactLookup(h);
    ASSERT_EQ(h.Title(), CString(u"Contacts name"));
    citytest::Shoot(h, "contact-walk-name-list");
    ChooseRow(h, u"Virtanen, Anna");
    // The street picker of 17100, its list opened by the contact's street.
    if (h.TopDialogId() == IDD_KEYPAD) h.Tap(h.ControlCentre(IDOK));
    ChooseRow(h, u"LEPP\u00C4KATU");
    citytest::Shoot(h, "contact-walk-store-question");
    Answer(h, kStoreQuestion, IDOK);
    SetAsDestination(h, base);
    const CString found = h.Query<CString>([] { return View()->foundPlaceText; });
    EXPECT_EQ(found.Left(found.ReverseFind(u'!') + 1), CString(u"1201 Lepp\u00E4katu!Lehtola, 17100!!"));
    ExpectNear(PointOfText(found), house);
    EXPECT_GT(h.Query<int>([] { return View()->routeState.destination.count; }), 0);

    // The card keeps every line it had, and the position after them.
    const std::string stored = ReadFile(ContactsOf(town.root) / "anna.vcf");
    const std::string kept = card.substr(0, card.size() - std::string("END:VCARD\r\n").size());
    EXPECT_EQ(stored.substr(0, kept.size()), kept);
    const BinPoint point = PointOfText(found);
    EXPECT_NE(stored.find("X-KAVIO-POSITION:\\;H" + std::to_string(point.y) + "\\," + std::to_string(point.x)),
              std::string::npos)
        << stored;

    // Next time: straight to "Set as:" at the kept point.
    StartContactLookup(h);
    ChooseRow(h, u"Virtanen, Anna");
    SetAsDestination(h, base);
    const CString again = h.Query<CString>([] { return View()->foundPlaceText; });
    EXPECT_EQ(again, found);
  });
}

// The house number behind the street (the European order) places the house like one in front,
// with no question; a street without any number asks before the street's house list.
TEST(ContactWalk, ANumberBehindTheStreetIsTheHouseNumber) {
  addresstest::TownInItsRegion town;
  WriteCard(town.root, "b.vcf", HomeCard("Bertta", "Lepp\xC3\xA4katu 1201", "Lehtola", "17100"));
  WriteCard(town.root, "c.vcf", HomeCard("Cecilia", "Lepp\xC3\xA4katu", "Lehtola", "17100"));
  const BinPoint house = HousePoint("Lepp\xC3\xA4katu", 1201);
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const std::size_t base = h.ModalDepth();
    StartContactLookup(h);
    ChooseRow(h, u"Bertta");
    if (h.TopDialogId() == IDD_KEYPAD) h.Tap(h.ControlCentre(IDOK));
    ChooseRow(h, u"LEPP\u00C4KATU");
    Answer(h, kStoreQuestion, IDCANCEL);
    SetAsDestination(h, base);
    const CString found = h.Query<CString>([] { return View()->foundPlaceText; });
    EXPECT_EQ(found.Left(found.ReverseFind(u'!') + 1), CString(u"Lepp\u00E4katu 1201!Lehtola, 17100!!"));
    ExpectNear(PointOfText(found), house);
    // No was the answer: the card stays as it was.
    EXPECT_EQ(ReadFile(ContactsOf(town.root) / "b.vcf").find("X-KAVIO-POSITION"), std::string::npos);

    StartContactLookup(h);
    ChooseRow(h, u"Cecilia");
    if (h.TopDialogId() == IDD_KEYPAD) h.Tap(h.ControlCentre(IDOK));
    ChooseRow(h, u"LEPP\u00C4KATU");
    Answer(h, kExtendQuestion, IDOK);
    ASSERT_EQ(h.Title(), CString(u"House Number"));
    ChooseRow(h, u"1201");
    Answer(h, kStoreQuestion, IDCANCEL);
    SetAsDestination(h, base);
    const CString chosen = h.Query<CString>([] { return View()->foundPlaceText; });
    EXPECT_EQ(chosen.Left(chosen.ReverseFind(u'!') + 1), CString(u"Lepp\u00E4katu!Lehtola, 17100!!"));
  });
}

// A US card: direction, street type and ZIP+4 taken apart, the state's name read as its code.
TEST(ContactWalk, AUsAddressWithDirectionTypeAndZipPlusFour) {
  kaviotest::SampleTown town;
  addresstest::WriteRegion(town.root, kUsa, kCalifornia);
  const std::filesystem::path folder(KAVIO_ADDRESS_MAPS);
  const auto map = town.root.Path() / "My Documents" / "sanpedro.tgx";
  std::filesystem::copy_file(folder / "sanpedro.tgx", map);
  std::filesystem::copy_file(folder / "sanpedro.inx", town.root.Path() / "My Documents" / "sanpedro.inx");
  WriteCard(town.root, "us.vcf",
            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:John Smith\r\nN:Smith;John;;;\r\n"
            "ADR;TYPE=work:;;123 N Main St;San Pedro;California;90731-1234;USA\r\nEND:VCARD\r\n");
  Host::RunProgram(theApp, {map.string()}, [&](Host& h) {
    const std::size_t base = h.ModalDepth();
    StartContactLookup(h);
    ChooseRow(h, u"John Smith");
    if (h.TopDialogId() == IDD_KEYPAD) h.Tap(h.ControlCentre(IDOK));
    ChooseRow(h, u"MAIN ST, N");
    Answer(h, kStoreQuestion, IDOK);
    SetAsDestination(h, base);
    const CString found = h.Query<CString>([] { return View()->foundPlaceText; });
    EXPECT_EQ(found.Left(found.ReverseFind(u'!') + 1), CString(u"123 N Main St!San Pedro, California 90731-1234!!"));
    // The work address was the only one: the position is the card's work part.
    EXPECT_NE(ReadFile(ContactsOf(town.root) / "us.vcf").find("X-KAVIO-POSITION:W"), std::string::npos);
  });
}

// A contact with neither an address nor a kept position says so and changes nothing.
TEST(ContactWalk, AContactWithoutAddressSaysSo) {
  addresstest::TownInItsRegion town;
  WriteCard(town.root, "c.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cecilia\r\nTEL:123\r\nEND:VCARD\r\n");
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const std::size_t base = h.ModalDepth();
    StartContactLookup(h);
    ChooseRow(h, u"Cecilia");
    Answer(h, u"No address or Lat/Lon found.", IDOK);
    EXPECT_EQ(h.ModalDepth(), base);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.destination.count; }), 0);
  });
}

// A card file that is no file (a pipe, a folder, a device, a dangling link) is named once when
// the contacts open; the other cards are listed as ever, and the stand-in is left where it is.
TEST(ContactWalk, ACardFileThatCannotBeReadIsNamedOnce) {
  for (const standin::StandIn& standIn : standin::kStandIns) {
    SCOPED_TRACE(standIn.what);
    addresstest::TownInItsRegion town;
    WriteCard(town.root, "c.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cecilia\r\nTEL:123\r\nEND:VCARD\r\n");
    ASSERT_TRUE(standin::Put(ContactsOf(town.root) / "lost.vcf", standIn.kind));
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      const std::size_t base = h.ModalDepth();
      StartContactLookup(h);
      ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
      CString shown = h.ControlText(IDC_MESSAGE_TEXT);
      shown.Replace(u"\r\n", u"\n");
      EXPECT_EQ(shown, CString(u"Error to open:\n\n\\Contacts\\lost.vcf"));
      if (standIn.kind == standin::Kind::kPipe) citytest::Shoot(h, "contact-walk-unreadable-card");
      h.Tap(h.ControlCentre(IDOK));
      ChooseRow(h, u"Cecilia");
      Answer(h, u"No address or Lat/Lon found.", IDOK);
      EXPECT_EQ(h.ModalDepth(), base);
    });
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(ContactsOf(town.root) / "lost.vcf", ec)));
  }
}

// Texts of every kind in a card reach the search unharmed: the '!' that would move the place
// text's fields becomes a blank, the long street finds nothing, and the Map key ends the
// search with no index file left open and the card as it was.
TEST(ContactWalk, OddTextsReachTheSearchAndTheMapKeyEndsIt) {
  addresstest::TownInItsRegion town;
  const std::string longStreet(500, 'K');
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\"Odd\" \xC3\x96\xC3\x85! one\\; two\\, three\\n\r\n"
      "ADR;TYPE=home:;;12 " +
      longStreet + "!;Leh!tola;;17100;\r\nEND:VCARD\r\n";
  WriteCard(town.root, "odd.vcf", card);
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const std::size_t base = h.ModalDepth();
    StartContactLookup(h);
    ChooseRow(h, u"\"Odd\" \u00D6\u00C5! one; two, three ");
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);  // the postal code's streets: none begins so
    EXPECT_FALSE(h.ControlEnabled(IDOK));
    const CString found = h.Query<CString>([] { return View()->foundPlaceText; });
    EXPECT_EQ(found, CString(u"12 ") + CString::FromUtf8(longStreet) + u"!Leh tola, 17100!!");
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), base);
    EXPECT_EQ(addresstest::OpenIndexFiles(), 0);
    EXPECT_EQ(h.Query<int>([] { return View()->address.streetSegments.Count(); }), 0);
    EXPECT_EQ(ReadFile(ContactsOf(town.root) / "odd.vcf"), card);
  });
}

// Without a postal code the city leads: its streets are offered, and the house is placed.
TEST(ContactWalk, AContactWithoutPostalCodeIsFoundByItsCity) {
  addresstest::TownInItsRegion town;
  WriteCard(town.root, "d.vcf", HomeCard("Daniel", "1251 M\xC3\xA4ntyrinne", "Lehtola", ""));
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const std::size_t base = h.ModalDepth();
    StartContactLookup(h);
    ChooseRow(h, u"Daniel");
    if (h.TopDialogId() == IDD_KEYPAD) h.Tap(h.ControlCentre(IDOK));
    ChooseRow(h, u"M\u00C4NTYRINNE");
    Answer(h, kStoreQuestion, IDCANCEL);
    SetAsDestination(h, base);
    const CString found = h.Query<CString>([] { return View()->foundPlaceText; });
    EXPECT_EQ(found.Left(found.ReverseFind(u'!') + 1), CString(u"1251 M\u00E4ntyrinne!Lehtola, !!"));
    ExpectNear(PointOfText(found), HousePoint("M\xC3\xA4ntyrinne", 1251));
  });
}
