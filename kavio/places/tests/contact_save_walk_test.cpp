// A person keeping a found address as a contact: the address found on the sample town,
// "Set as:"'s save key, "Save to Contact", the name typed on the keypad; then the card in the
// contacts folder. Expected points come from the town's layout, never from the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "address/tests/city_dialogs.h"
#include "address/tests/keypad_typing.h"
#include "address/tests/region_profile.h"
#include "address/tests/town_walks.h"
#include "file_size_limit.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "places/contact_position.h"
#include "platform/contact_folder.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "ui/drawlog.h"

using testhost::Host;
using walktest::ChooseRow;

namespace {

constexpr int kSaveToContactItem = IDC_MENU_ITEM_FIRST + 2;
constexpr const char16_t* kTypedName = u"JOHN PAUL SMITH";
constexpr const char* kQuestion = "Contact \"SMITH, JOHN\" already exist, Would you like to UPDATE this contact?";
// The card the walks write, line by line as the folder's writer spells them.
constexpr const char* kFileAsLine = "FN:SMITH\\, JOHN";
constexpr const char* kNameLine = "N:SMITH;JOHN;PAUL;;";
constexpr const char* kHomeLine = "ADR;TYPE=home:;;1201 LEPP\xC3\x84KATU;LEHTOLA;ETEL\xC3\x84-SUOMI;17100;";

using Files = std::map<std::string, std::string>;

constexpr auto kSharedCard = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                             std::filesystem::perms::group_read | std::filesystem::perms::others_read;
constexpr auto kPrivateCard = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

std::filesystem::perms Permissions(const std::filesystem::path& file) {
  return std::filesystem::status(file).permissions();
}

std::string Utf8(const CString& text) { return text.ToUtf8(); }

std::filesystem::path ContactsOf(const kaviotest::SampleTown& town) { return town.root.Path() / "Contacts"; }

Files Folder(const kaviotest::SampleTown& town) {
  Files files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(ContactsOf(town), error)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().filename().string()] = bytes.str();
  }
  return files;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool HasLine(const std::string& text, const std::string& wanted) {
  for (const std::string& line : Lines(text))
    if (line == wanted) return true;
  return false;
}

// The lines that do not start with one of the properties the program owns.
std::vector<std::string> ForeignLines(const std::string& text) {
  std::vector<std::string> kept;
  for (const std::string& line : Lines(text)) {
    bool owned = false;
    for (const char* prefix : {"FN:", "N:", "ADR;TYPE=home:", "X-KAVIO-POSITION:"}) owned |= line.rfind(prefix, 0) == 0;
    if (!owned) kept.push_back(line);
  }
  return kept;
}

// The stored home position of the card kept in `file`.
void ExpectHomeAtTheHouse(const kaviotest::SampleTown& town, const std::string& file, const char* workPart) {
  platform::ContactFolder folder(ContactsOf(town));
  ASSERT_TRUE(folder.Open());
  const platform::Contact* card = folder.Find({file, 0});
  ASSERT_NE(card, nullptr) << file;
  const kavio::PositionParts parts = kavio::SplitPositionText(card->position);
  EXPECT_EQ(Utf8(parts.work), workPart);
  BinPoint home{};
  ASSERT_TRUE(kavio::ReadPositionPart(parts.home, kavio::kHomePart, home)) << Utf8(card->position);
  walktest::ExpectNear(home, walktest::HousePoint("Lepp\xC3\xA4katu", 1201));
}

// Find > Address: 1201 Leppäkatu in Lehtola, then "Set as:"'s save key and "Save to Contact".
void WalkToTheNameEntry(Host& h) {
  walktest::SaveTheSampleHouse(h);
  ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
  ASSERT_EQ(h.ControlText(kSaveToContactItem), CString(u"Save to Contact"));
  h.Tap(h.ControlCentre(kSaveToContactItem));
  ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
}

void TypeName(Host& h, const char16_t* name) {
  keypad::TypeOnKeys(h, name);
  h.Tap(h.ControlCentre(IDOK));
}

// A card of that name already kept, in its own file, with lines of other programs.
std::string OldCard(const std::string& version) {
  return "BEGIN:VCARD\r\nVERSION:" + version +
         "\r\nUID:old-smith\r\nFN:SMITH\\, JOHN\r\nN:SMITH;JOHN;;;\r\n"
         "ADR;TYPE=home:;;7 Maantie;Lehtola;;17120;\r\nADR;TYPE=work:;;5 Koivukatu;Lehtola;;17120;\r\n"
         "X-OTHER-APP;X-FLAG=1:keep me\r\nX-KAVIO-POSITION:W1\\,2\\;H3\\,4\r\nEND:VCARD\r\n";
}

}  // namespace

// A new name: the entry titled "Outlook Contacts", then one new card with the name taken
// apart, the home address of the found house and its position; the place still becomes
// the destination.
TEST(ContactSaveWalk, NewNameMakesACardWithTheHomeAddressAndPosition) {
  for (const testhost::HostOptions& screen : citytest::kScreens) {
    SCOPED_TRACE(citytest::ScreenName(screen));
    addresstest::TownInItsRegion town;
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          ui::DrawRecorder recorder;
          WalkToTheNameEntry(h);
          EXPECT_EQ(Utf8(keypad::ShownTitle(h, recorder)), "Outlook Contacts");
          EXPECT_EQ(Utf8(h.ControlText(IDC_KEYPAD_EDIT)), "");
          EXPECT_EQ(keypad::ShownPage(h), keypad::Page::kUpper);
          keypad::TypeOnKeys(h, kTypedName);
          citytest::Shoot(h, "contact-name-" + citytest::ScreenName(screen));
          h.Tap(h.ControlCentre(IDOK));
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_GT(h.Query<int>([] { return GetMainFrame()->MapView()->routeState.destination.count; }), 0);
        },
        screen);
    const Files files = Folder(town);
    ASSERT_EQ(files.size(), 1u);
    const auto& [file, card] = *files.begin();
    EXPECT_TRUE(file.ends_with(".vcf")) << file;
    EXPECT_TRUE(HasLine(card, "VERSION:3.0")) << card;
    EXPECT_TRUE(HasLine(card, kFileAsLine)) << card;
    EXPECT_TRUE(HasLine(card, kNameLine)) << card;
    EXPECT_TRUE(HasLine(card, kHomeLine)) << card;
    ExpectHomeAtTheHouse(town, file, "");
  }
}

// Cancel at the name keeps nothing; an empty name is kept as "<No-Name>".
TEST(ContactSaveWalk, CancelKeepsNothingAndNoNameIsNamed) {
  addresstest::TownInItsRegion town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    WalkToTheNameEntry(h);
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_TRUE(Folder(town).empty());
    WalkToTheNameEntry(h);
    TypeName(h, u"");
    EXPECT_EQ(h.ModalDepth(), 0u);
  });
  const Files files = Folder(town);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(HasLine(files.begin()->second, "FN:<No-Name>")) << files.begin()->second;
}

// The name of a kept card: the UPDATE question. Yes rewrites that card (its other lines as
// they were, its work position kept), unless it is of an older version, which is never
// rewritten: then, as after no, a second card is made. A write cut short reports it and
// leaves the old file alone. The kept card keeps its permissions (shared, 0644) whatever
// happens to it; a second card is private.
TEST(ContactSaveWalk, KeptNameAsksToUpdate) {
  enum Outcome { kUpdated, kSecondCard, kUnchanged };
  const struct {
    const char* name;
    std::string version;
    int answer;
    bool failWrite;
    Outcome outcome;
    testhost::HostOptions screen;
  } cases[] = {
      {"yes", "3.0", IDOK, false, kUpdated, {240, 320}},
      {"no", "3.0", IDCANCEL, false, kSecondCard, {320, 240}},
      {"yes to an older card", "2.1", IDOK, false, kSecondCard, {240, 320}},
      {"write cut short", "3.0", IDOK, true, kUnchanged, {240, 320}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    addresstest::TownInItsRegion town;
    std::filesystem::create_directories(ContactsOf(town));
    const std::string old = OldCard(c.version);
    std::ofstream(ContactsOf(town) / "old-smith.vcf", std::ios::binary) << old;
    std::filesystem::permissions(ContactsOf(town) / "old-smith.vcf", kSharedCard);
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          WalkToTheNameEntry(h);
          TypeName(h, kTypedName);
          ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
          EXPECT_EQ(Utf8(h.ControlText(IDC_MESSAGE_TEXT)), kQuestion);
          citytest::Shoot(h, std::string("contact-update-") + citytest::ScreenName(c.screen));
          {
            std::optional<FileSizeLimit> limit;
            if (c.failWrite) {
              ASSERT_TRUE(limit.emplace(32).Set());
            }
            h.Tap(h.ControlCentre(c.answer));
          }
          if (c.failWrite) {
            ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
            EXPECT_EQ(Utf8(h.ControlText(IDC_MESSAGE_TEXT)), "Unable to save the Contact.");
            h.Tap(h.ControlCentre(IDOK));
          }
          EXPECT_EQ(h.ModalDepth(), 0u);
        },
        c.screen);
    const Files files = Folder(town);
    ASSERT_EQ(files.size(), c.outcome == kSecondCard ? 2u : 1u);
    const std::string kept = files.at("old-smith.vcf");
    EXPECT_EQ(Permissions(ContactsOf(town) / "old-smith.vcf"), kSharedCard);
    if (c.outcome != kUpdated) {
      EXPECT_EQ(kept, old);
    } else {
      EXPECT_EQ(ForeignLines(kept), ForeignLines(old));
      EXPECT_TRUE(HasLine(kept, kFileAsLine)) << kept;
      EXPECT_TRUE(HasLine(kept, kNameLine)) << kept;
      EXPECT_TRUE(HasLine(kept, kHomeLine)) << kept;
      ExpectHomeAtTheHouse(town, "old-smith.vcf", "W1,2");
    }
    if (c.outcome == kSecondCard) {
      for (const auto& [file, card] : files) {
        if (file == "old-smith.vcf") continue;
        EXPECT_EQ(Permissions(ContactsOf(town) / file), kPrivateCard);
        EXPECT_TRUE(HasLine(card, "VERSION:3.0")) << card;
        EXPECT_TRUE(HasLine(card, kFileAsLine)) << card;
        ExpectHomeAtTheHouse(town, file, "");
      }
    }
  }
}
