// The keypad that picks one of the user's contacts, on the running program over a contacts
// folder of hand-written cards: the names narrowed by the typed letters, the address chosen
// and the texts handed back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "address/contact_name_dlg.h"
#include "address/tests/city_dialogs.h"
#include "address/tests/keypad_typing.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/pick_list_dlg.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "ui/drawlog.h"

using testhost::Host;
using namespace citytest;

// The tests prepare a Contacts folder in a fresh data root, run the whole program over it, open
// the contact dialog on the map view and work it through its keys and lists, then compare what it
// wrote through its output pointers. Control goes from the letter keys to a list of matching
// names, then to an address question if the contact has both a home and a work address, and back
// to the map. The outcome may be read only once the modal depth is zero, since the result is
// stored after the modal loop ends. CString gets a printer so that failed comparisons show
// readable UTF-8 text.
static void PrintTo(const CString& text, std::ostream* os) { *os << '"' << text.ToUtf8() << '"'; }

namespace {

namespace fs = std::filesystem;

// A text that no card holds, so a field the dialog never wrote can be told from one it emptied.
// The cancelled list expects empty fields, not this text.
const CString kUnset = u"unset";

// The start values are ones no case expects back: noAddress begins at 9 where the tests want 0 or
// 1, and result at 0, which is neither IDOK nor IDCANCEL.
struct Outcome {
  INT_PTR result = 0;
  CString name = kUnset, street = kUnset, city = kUnset, state = kUnset, postalCode = kUnset, position = kUnset;
  UINT noAddress = 9;
  platform::ContactId chosen;
};

// Returns while the dialog is still open, so the test can go on tapping while the dialog holds
// pointers into the outcome. The lambda keeps its own shared_ptr, so that memory outlives a test
// body which a failed assertion leaves early.
std::shared_ptr<Outcome> OpenContactName(Host& h) {
  auto out = std::make_shared<Outcome>();
  h.Do([out] {
    CContactNameDlg dlg(GetMainFrame()->MapView(), &out->name, &out->street, &out->city, &out->state, &out->postalCode,
                        &out->position, &out->noAddress);
    out->result = dlg.DoModal();
    // Has to be read here, before dlg is destroyed at the end of the block.
    out->chosen = dlg.chosen;
  });
  return out;
}

fs::path ContactsFolder(const testhost::FreshDataRoot& root) { return root.Path() / "Contacts"; }

void WriteFile(const fs::path& path, const std::string& text) {
  // An ofstream does not make directories, and opening the file would fail without any error shown
  // here.
  fs::create_directories(path.parent_path());
  // Binary mode keeps the CRLF line ends as given, also where text mode would translate newlines.
  std::ofstream(path, std::ios::binary) << text;
}

// Lines joined with CRLF, as vCards are written.
std::string Card(std::initializer_list<const char*> lines) {
  std::string card = "BEGIN:VCARD\r\n";
  for (const char* line : lines) card += std::string(line) + "\r\n";
  return card + "END:VCARD\r\n";
}

// Eight cards: two contacts of one name in two files, home and work addresses in every
// combination, stored positions inside and outside the world, and '!' in a contact's texts.
void WriteContacts(const testhost::FreshDataRoot& root) {
  const fs::path folder = ContactsFolder(root);
  // A comma inside a vCard value is escaped with a backslash, so this name reads "Korhonen,
  // Matti". The next card has the same name and differs in its address.
  WriteFile(folder / "k1.vcf", Card({"VERSION:3.0", "FN:Korhonen\\, Matti", "N:Korhonen;Matti;;;",
                                     "ADR;TYPE=home:;;Satamakatu 4;Kotka;;48100;"}));
  // The address type is in capitals here, and the second Korhonen case still expects this address
  // back.
  WriteFile(folder / "k2.vcf", Card({"VERSION:3.0", "FN:Korhonen\\, Matti", "N:Korhonen;Matti;;;",
                                     "ADR;TYPE=HOME:;;Aleksanterinkatu 9;Lahti;;15110;"}));
  WriteFile(folder / "l.vcf",
            Card({"VERSION:3.0", "FN:Laine\\, Eero", "ADR;TYPE=home:;;Linnankoskenkatu 1;Porvoo;;06100;"}));
  WriteFile(folder / "n.vcf", Card({"VERSION:4.0", "FN:Nobody\\, Ann", "N:Nobody;Ann;;;"}));
  WriteFile(folder / "o.vcf", Card({"VERSION:3.0", "FN:Oy Yes! Ltd", "ADR;TYPE=work:;;Kauppa!katu 1;Turku!;;20100;"}));
  // Work comes first in the position line but home comes first among the addresses, so pairing the
  // two by order would swap the positions. The letters W and H decide.
  WriteFile(folder / "s.vcf",
            Card({"VERSION:3.0", "FN:Smith\\, John", "N:Smith;John;;;",
                  "ADR;TYPE=home:;;Koulukatu 25;Lehtola;;17120;FI", "ADR;TYPE=work:;;Tehtaankatu 7;Koskela;;17140;FI",
                  "X-KAVIO-POSITION:W45400000\\,19100000\\;H45484900\\,19014177"}));
  // Only the street is filled, and the first number of the home position, 99999999999, does not
  // even fit in 32 bits.
  WriteFile(folder / "sm.vcf", Card({"VERSION:3.0", "FN:Smithers\\, Wayland", "ADR;TYPE=home:;;Rantatie 2;;;;",
                                     "X-KAVIO-POSITION:\\;H99999999999\\,5"}));
  // The bytes C3 A4 are UTF-8 and must come back as U+00E4 in the street. The home half of the
  // position, after the separator, is empty.
  WriteFile(folder / "v.vcf",
            Card({"VERSION:3.0", "FN:Virtanen\\, Liisa", "ADR;TYPE=work:;;H\xC3\xA4meenkatu 5;Tampere;Pirkanmaa;33100;",
                  "X-KAVIO-POSITION:W6000000\\,3000000\\;"}));
}

// The order matters: the cases tap row 0 for home and row 1 for work.
const std::vector<CString> kAddressRows{u"Home Address", u"Work Address"};

TEST(ContactNameDlg, TypedLettersNarrowTheContactsAndBothAddressesAsk) {
  for (const testhost::HostOptions& screen : kScreens) {
    testhost::FreshDataRoot root;
    WriteContacts(root);
    Host::RunProgram(
        theApp, {},
        [&](Host& h) {
          auto out = OpenContactName(h);
          // Eight names: more than the list opens with at once.
          ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
          // The initials of the eight names; the two K names and the two S names share a key,
          // which leaves six letters.
          EXPECT_EQ(EnabledLetters(h), "KLNOSV");
          EXPECT_TRUE(h.ControlEnabled(IDOK));
          EXPECT_FALSE(h.ControlEnabled(IDC_KEYPAD_BACK));
          keypad::TypeOnKeys(h, u"S");
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(h.Title(), CString(u"Contacts name"));
          EXPECT_EQ(Rows(h), (std::vector<CString>{u"Smith, John", u"Smithers, Wayland"}));
          Shoot(h, "contact-name-list-" + ScreenName(screen));
          // The list's back key returns to the keys, which continue the names only.
          ui::DrawRecorder recorder;
          h.Tap(h.ControlCentre(IDC_PICK_EXTRA));
          ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
          // Both names left go on with "m" after the typed S, so a single letter stays enabled.
          EXPECT_EQ(EnabledLetters(h), "M");
          EXPECT_EQ(keypad::ShownTitle(h, recorder), CString(u"Contacts name"));
          Shoot(h, "contact-name-keys-" + ScreenName(screen));
          // OK on the keys lists the names that match so far, without a further letter.
          h.Tap(h.ControlCentre(IDOK));
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          TapRow(h, 0);
          h.Tap(h.ControlCentre(IDOK));
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(h.Title(), CString(u"Select Address"));
          EXPECT_EQ(Rows(h), kAddressRows);
          Shoot(h, "contact-select-address-" + ScreenName(screen));
          h.Tap(h.ControlCentre(IDCANCEL));
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_EQ(out->result, IDCANCEL);
        },
        screen);
  }
}

// What a case does at the address question. kNotAsked also checks that the question stays away: if
// it appeared, the modal depth would not be zero after the name list.
enum class Address { kNotAsked, kHome, kWork, kCancel };
constexpr int kCancelList = -1;

struct Fields {
  const char16_t *name, *street, *city, *state, *postalCode, *position;
  UINT noAddress;
  const char* file;
};

TEST(ContactNameDlg, TheChosenContactsTexts) {
  const std::vector<CString> kSmiths{u"Smith, John", u"Smithers, Wayland"};
  // Equal names are listed with their town added, but the returned name lacks it: row 0 gives
  // "Korhonen, Matti" as the name and "Kotka" as the city.
  const std::vector<CString> kKorhonens{u"Korhonen, Matti, Kotka", u"Korhonen, Matti, Lahti"};
  const Fields kNothing{u"", u"", u"", u"", u"", u"", 0, ""};
  const struct {
    const char* what;
    const char16_t* typed;
    std::vector<CString> rows;
    int row;
    Address address;
    INT_PTR result;
    Fields fields;
  } cases[] = {
      {"only a work address: taken without a question, with its position",
       u"V",
       {u"Virtanen, Liisa"},
       0,
       Address::kNotAsked,
       IDOK,
       {u"Virtanen, Liisa", u"H\u00E4meenkatu 5", u"Tampere", u"Pirkanmaa", u"33100", u"6000000, 3000000", 0, "v.vcf"}},
      {"home chosen: the home fields and the home position",
       u"S",
       kSmiths,
       0,
       Address::kHome,
       IDOK,
       {u"Smith, John", u"Koulukatu 25", u"Lehtola", u"", u"17120", u"45484900, 19014177", 0, "s.vcf"}},
      {"work chosen: the work fields and the work position",
       u"S",
       kSmiths,
       0,
       Address::kWork,
       IDOK,
       {u"Smith, John", u"Tehtaankatu 7", u"Koskela", u"", u"17140", u"45400000, 19100000", 0, "s.vcf"}},
      {"no address at all",
       u"N",
       {u"Nobody, Ann"},
       0,
       Address::kNotAsked,
       IDOK,
       {u"Nobody, Ann", u"", u"", u"", u"", u"", 1, "n.vcf"}},
      {"a street alone and a position outside the world: no address",
       u"S",
       kSmiths,
       1,
       Address::kNotAsked,
       IDOK,
       {u"Smithers, Wayland", u"Rantatie 2", u"", u"", u"", u"", 1, "sm.vcf"}},
      {"the first of two equal names",
       u"K",
       kKorhonens,
       0,
       Address::kNotAsked,
       IDOK,
       {u"Korhonen, Matti", u"Satamakatu 4", u"Kotka", u"", u"48100", u"", 0, "k1.vcf"}},
      {"the second of two equal names",
       u"K",
       kKorhonens,
       1,
       Address::kNotAsked,
       IDOK,
       {u"Korhonen, Matti", u"Aleksanterinkatu 9", u"Lahti", u"", u"15110", u"", 0, "k2.vcf"}},
      {"a '!' in the texts becomes a blank",
       u"O",
       {u"Oy Yes! Ltd"},
       0,
       Address::kNotAsked,
       IDOK,
       {u"Oy Yes  Ltd", u"Kauppa katu 1", u"Turku ", u"", u"20100", u"", 0, "o.vcf"}},
      {"the list cancelled", u"K", kKorhonens, kCancelList, Address::kNotAsked, IDCANCEL, kNothing},
      {"the address choice cancelled",
       u"S",
       kSmiths,
       0,
       Address::kCancel,
       IDCANCEL,
       {u"Smith, John", u"Koulukatu 25", u"Lehtola", u"", u"17120", u"", 0, ""}},
  };
  testhost::FreshDataRoot root;
  WriteContacts(root);
  // All cases share one program run, so each must close its dialogs before the next opens. A
  // failed ASSERT returns from this lambda and skips the cases that follow.
  Host::RunProgram(theApp, {}, [&](Host& h) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      auto out = OpenContactName(h);
      ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
      keypad::TypeOnKeys(h, c.typed);
      ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
      // Must hold before the tap below, because a row number stands for a certain contact only in
      // this order.
      ASSERT_EQ(Rows(h), c.rows);
      if (c.row == kCancelList) {
        h.Tap(h.ControlCentre(IDCANCEL));
      } else {
        TapRow(h, c.row);
        h.Tap(h.ControlCentre(IDOK));
      }
      if (c.address != Address::kNotAsked) {
        ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
        ASSERT_EQ(h.Title(), CString(u"Select Address"));
        if (c.address == Address::kCancel) {
          h.Tap(h.ControlCentre(IDCANCEL));
        } else {
          TapRow(h, c.address == Address::kHome ? 0 : 1);
          h.Tap(h.ControlCentre(IDOK));
        }
      }
      ASSERT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(out->result, c.result);
      const Fields& f = c.fields;
      // An exclamation mark turns into one blank beside those already there, so "Oy Yes! Ltd"
      // comes back with two blanks in a row.
      EXPECT_EQ(out->name, CString(f.name));
      EXPECT_EQ(out->street, CString(f.street));
      EXPECT_EQ(out->city, CString(f.city));
      EXPECT_EQ(out->state, CString(f.state));
      EXPECT_EQ(out->postalCode, CString(f.postalCode));
      // The returned text has a blank that the card lacks: 6000000,3000000 in the card is expected
      // as "6000000, 3000000".
      EXPECT_EQ(out->position, CString(f.position));
      EXPECT_EQ(out->noAddress, f.noAddress);
      // After a cancel at the address question the home texts are already filled in, while the
      // position and this file name are empty. Only the result tells whether a contact was taken.
      EXPECT_EQ(out->chosen.file, f.file);
    }
  });
}

// No keypad appears in these cases: the message comes at once, and its OK button also ends the
// contact dialog, with IDCANCEL.
TEST(ContactNameDlg, AFolderWithoutContactsEndsWithItsMessage) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char16_t* message;
  } cases[] = {
      {"missing", [](const fs::path&) {}, u"No contact entry found."},
      {"empty", [](const fs::path& folder) { fs::create_directories(folder); }, u"No contact entry found."},
      {"only a sync tool's metadata", [](const fs::path& folder) { WriteFile(folder / "displayname", "Work"); },
       u"No contact entry found."},
      {"a file",
       [](const fs::path& folder) {
         // Writes to the Contacts path itself, so a plain file stands where the folder should be;
         // this gives a different message from an empty or missing folder.
         WriteFile(folder, Card({"VERSION:3.0", "FN:A"}));
       },
       u"Unable to find the Contact."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testhost::FreshDataRoot root;
    // Done before the program starts, so that it meets the folder in this state.
    c.make(ContactsFolder(root));
    Host::RunProgram(theApp, {}, [&](Host& h) {
      auto out = OpenContactName(h);
      ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
      EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), CString(c.message));
      EXPECT_FALSE(h.ControlVisible(IDCANCEL));
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(out->result, IDCANCEL);
      // Zero and not the starting 9, so the word is written even when there is no contact to
      // offer.
      EXPECT_EQ(out->noAddress, 0u);
    });
  }
}

}  // namespace
