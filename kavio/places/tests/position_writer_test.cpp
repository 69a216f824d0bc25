// Contacts written on a folder of cards written by hand: a found position written back into
// the contact it came from (which card and which part take it, nothing else of any file
// changed), and a place without a point kept as a contact.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "frame/tests/fake_message_box.h"
#include "places/contact_store.h"
#include "temp_root.h"

namespace {

constexpr const char* kPositionProperty = "X-KAVIO-POSITION";

// Smith's card: a grouped home address, a work address, a property of another program.
std::string SmithCard(const std::string& version, const std::string& home, const std::string& extra = "") {
  return "BEGIN:VCARD\r\nVERSION:" + version +
         "\r\nUID:smith\r\nFN:Smith\\, John\r\nN:Smith;John;;;\r\n"
         "item1.ADR;TYPE=home:;;" +
         home +
         ";Lehtola;;17100;\r\n"
         "ADR;type=WORK:;;5 Koivukatu;Lehtola;;17120;\r\n"
         "X-OTHER-APP:keep me\r\n" +
         extra + "END:VCARD\r\n";
}

const std::string kOther =
    "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:other\r\nFN:Virtanen\\, Aino\r\n"
    "ADR;TYPE=home:;;12 Pihatie;Lehtola;;17100;\r\nEND:VCARD\r\n";

using Files = std::map<std::string, std::string>;

std::vector<std::string> LinesWithout(const std::string& text, const std::string& property) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(property, 0) != 0) lines.push_back(line);
  return lines;
}

Files Folder(const TempDataRoot& root) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(root.path() / "Contacts"))
    files[entry.path().filename().string()] = ReadFile(entry.path());
  return files;
}

// The position of the card in `file`, read back through the folder.
std::string PositionIn(const std::string& file) {
  platform::ContactFolder folder;
  EXPECT_TRUE(folder.Open());
  for (const platform::Contact& c : folder.Contacts())
    if (c.id.file == file) return c.position.ToUtf8();
  return "(no card)";
}

}  // namespace

TEST(PositionWriter, StoresIntoTheMatchingCardsPartOnly) {
  const struct {
    const char* name;
    Files files;
    int32_t y, x;
    const char16_t *displayName, *addressText;
    bool stored;
    const char* changedFile;
    const char* position;
  } cases[] = {
      {"home street holds the text",
       {{"a.vcf", SmithCard("3.0", "12 Pihatie")}, {"b.vcf", kOther}},
       10,
       -20,
       u"SMITH, JOHN",
       u"PIHATIE",
       true,
       "a.vcf",
       ";H10,-20"},
      {"work street holds the text",
       {{"a.vcf", SmithCard("3.0", "12 Pihatie")}},
       10,
       20,
       u"smith, john",
       u"koivukatu",
       true,
       "a.vcf",
       "W10,20;"},
      // A stored work part stays when the home part is written, and the other way round.
      {"home part beside a work part",
       {{"a.vcf", SmithCard("4.0", "12 Pihatie", "X-KAVIO-POSITION:W1\\,2\\;H3\\,4\r\n")}},
       5,
       6,
       u"Smith, John",
       u"Pihatie",
       true,
       "a.vcf",
       "W1,2;H5,6"},
      // The first card of the name does not hold the street; the second does.
      {"second card of the name",
       {{"a.vcf", SmithCard("3.0", "7 Maantie")}, {"b.vcf", SmithCard("3.0", "12 Pihatie")}},
       1,
       2,
       u"SMITH, JOHN",
       u"PIHATIE",
       true,
       "b.vcf",
       ";H1,2"},
      // A card of an older version is never rewritten: the next card of the name takes it.
      {"older card passed over",
       {{"a.vcf", SmithCard("2.1", "12 Pihatie")}, {"b.vcf", SmithCard("3.0", "12 Pihatie")}},
       1,
       2,
       u"SMITH, JOHN",
       u"PIHATIE",
       true,
       "b.vcf",
       ";H1,2"},
      {"no street holds the text",
       {{"a.vcf", SmithCard("3.0", "12 Pihatie")}},
       1,
       2,
       u"SMITH, JOHN",
       u"MAANTIE",
       false,
       nullptr,
       nullptr},
      {"no card of the name", {{"b.vcf", kOther}}, 1, 2, u"SMITH, JOHN", u"PIHATIE", false, nullptr, nullptr},
      {"the point 0, 0",
       {{"a.vcf", SmithCard("3.0", "12 Pihatie")}},
       0,
       0,
       u"SMITH, JOHN",
       u"PIHATIE",
       false,
       nullptr,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataRoot root;
    for (const auto& [file, content] : c.files) root.Put(std::filesystem::path("Contacts") / file, content);
    ShownMessages().clear();

    EXPECT_EQ(CContactPositionWriter().StorePosition(c.y, c.x, c.displayName, c.addressText) == TRUE, c.stored);

    EXPECT_TRUE(ShownMessages().empty());
    const Files after = Folder(root);
    ASSERT_EQ(after.size(), c.files.size());
    for (const auto& [file, before] : c.files) {
      SCOPED_TRACE(file);
      if (c.changedFile && file == c.changedFile) {
        EXPECT_EQ(LinesWithout(after.at(file), kPositionProperty), LinesWithout(before, kPositionProperty));
        EXPECT_EQ(PositionIn(file), c.position);
      } else {
        EXPECT_EQ(after.at(file), before);
      }
    }
  }
}

// A write cut short (by the file-size limit) reports it and leaves the card as it was.
TEST(PositionWriter, FailedWriteLeavesTheOldFile) {
  TempDataRoot root;
  const std::string before = SmithCard("3.0", "12 Pihatie");
  root.Put("Contacts/a.vcf", before);
  ShownMessages().clear();

  BOOL stored = TRUE;
  {
    const FileSizeLimit limit(32);
    ASSERT_TRUE(limit.Set());
    stored = CContactPositionWriter().StorePosition(1, 2, u"SMITH, JOHN", u"PIHATIE");
  }

  EXPECT_FALSE(stored);
  EXPECT_EQ(ShownMessages(), std::vector<CString>{CString(kContactNotSaved)});
  EXPECT_EQ(Folder(root), (Files{{"a.vcf", before}}));
}

// A label without a point names no place: the card is kept with its name and address, and
// the position it had stays (a new card gets none).
TEST(ContactSave, LabelWithoutAPointKeepsThePosition) {
  const struct {
    const char* name;
    bool kept;
    const char* position;
  } cases[] = {{"new card", false, ""}, {"updated card", true, "W1,2;H3,4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataRoot root;
    if (c.kept) root.Put("Contacts/a.vcf", SmithCard("3.0", "7 Maantie", "X-KAVIO-POSITION:W1\\,2\\;H3\\,4\r\n"));
    ShownMessages().clear();
    CContactStore store;
    store.ParseLabel(u"N!!PIHATIE!LEHTOLA!12!");
    store.name = u"john smith";
    ASSERT_TRUE(store.Logon());
    EXPECT_TRUE(store.SaveContact());  // the fake message box answers yes
    store.Logoff();

    platform::ContactFolder folder;
    ASSERT_TRUE(folder.Open());
    ASSERT_EQ(folder.Contacts().size(), 1u);
    const platform::Contact& card = folder.Contacts().front();
    EXPECT_EQ(card.fileAs.ToUtf8(), "Smith, John");
    EXPECT_EQ(card.home.street.ToUtf8(), "12 PIHATIE");
    EXPECT_EQ(card.position.ToUtf8(), c.position);
    EXPECT_EQ(ShownMessages().size(), c.kept ? 1u : 0u);
  }
}
