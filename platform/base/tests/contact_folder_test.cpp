// The contact folder over vCard files written by hand: what is read, what a save writes and
// what it leaves alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/contact_folder.h"
#include "temp_root.h"

namespace {

namespace fs = std::filesystem;
using platform::Contact;
using platform::ContactFolder;

// Runs ContactFolder against real files in a temporary data root and checks both the contacts it
// lists and the bytes it leaves on disk. Most tests put hand-written cards under Contacts, open
// the folder, flatten the contacts to lines of text and compare those with expected strings. The
// saving tests copy a listed contact, change fields, hand it to Save, and then compare the file
// byte for byte or open a second ContactFolder to see what a fresh read gives. The TempDataRoot
// has to exist before Open, because the folder is given no path of its own.
std::string Shown(const platform::ContactAddress& a) {
  return a.street.ToUtf8() + " / " + a.city.ToUtf8() + " / " + a.state.ToUtf8() + " / " + a.postalCode.ToUtf8();
}

// Every field of a contact on one line, so that a failure shows what differs.
std::string Shown(const Contact& c) {
  // An empty field leaves its separators standing, so a missing part still shows in its place: a
  // last name alone reads "Solo /  / ".
  return c.fileAs.ToUtf8() + " | " + c.lastName.ToUtf8() + " / " + c.firstName.ToUtf8() + " / " +
         c.middleName.ToUtf8() + " | " + Shown(c.home) + " | " + Shown(c.work) + " | " + c.position.ToUtf8() +
         (c.writable ? "" : " | read-only");
}

// Puts the file name and the card's index in front of each contact, so one comparison also covers
// identifiers and list order; the second card of c.vcf starts with "c.vcf#1 ".
std::vector<std::string> ShownAll(const ContactFolder& folder) {
  std::vector<std::string> shown;
  for (const Contact& c : folder.Contacts())
    shown.push_back(c.id.file + "#" + std::to_string(c.id.card) + " " + Shown(c));
  return shown;
}

fs::path ContactsPath(const TempDataRoot& root) { return root.path() / "Contacts"; }

// The folder opened over the given files of "\Contacts\".
ContactFolder Opened(const TempDataRoot& root, const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& [name, content] : files) root.Put(fs::path("Contacts") / name, content);
  ContactFolder folder;
  // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, which a function
  // returning a folder cannot do.
  EXPECT_TRUE(folder.Open());
  return folder;
}

// Lists whatever is there, not just cards, so a temporary file left behind by a save makes the
// comparison fail.
std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // directory_iterator promises no order, so the names are sorted before they are compared with a
  // fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// ADR is a list of parts separated by ';', of which the third to sixth become street, city, state
// and postal code. From "a;b;c;d;e;f;g;h;i" the contact gets c / d / e / f, the "Apt 2" in part
// two and the country are not shown, and parts missing at the end read as empty.
TEST(ContactFolderRead, CardsAndTheirFields) {
  const struct {
    const char* what;
    // Held as raw bytes, not as text: one row folds a line between \xC3 and \xA4, so the letter
    // comes out whole only if the lines are joined before UTF-8 is decoded.
    std::string file;
    // One expected line for each card, in file order. In the row with two cards the untyped
    // address serves as home in the first, where the only other one is typed postal, but loses in
    // the second to the typed home address although it stands before it.
    std::vector<std::string> cards;
  } cases[] = {
      {"3.0 with CRLF, escapes, a work and a home address",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Smith\\, John\r\nN:Smith;John;Q\\;R;Dr.;\r\n"
       "ADR;TYPE=WORK:;;1 Work Rd;Worktown;;;\r\n"
       "ADR;TYPE=home:;Apt 2;12 Main St\\nBack door;Town\\, East;CA;90731-1234;USA\r\n"
       "X-KAVIO-POSITION:W1\\,2\\;H3\\,4\r\nEND:VCARD\r\n",
       {"c.vcf#0 Smith, John | Smith / John / Q;R | 12 Main St\nBack door / Town, East / CA / 90731-1234 | "
        "1 Work Rd / Worktown /  /  | W1,2;H3,4"}},
      {"4.0 with LF, folds by blank and tab, lower-case names, a quoted type list and groups",
       "begin:vcard\nversion:4.0\nfn:Jo\n hn Sm\n\tith\nn:Smith;John;;;\n"
       "item1.adr;type=\"work,pref\":;;Office 1;City;;;\n"
       "item2.ADR;TYPE=HOME,POSTAL:;;Home 2;Hometown;;00100;\nitem2.X-ABLabel:home\nend:vcard\n",
       {"c.vcf#0 John Smith | Smith / John /  | Home 2 / Hometown /  / 00100 | Office 1 / City /  / "
        " | "}},
      {"two cards: an untyped address is home unless one is typed home; the bare HOME of TYPE=home,HOME",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nADR;TYPE=postal:;;Postal;;;;\r\nADR:;;Untyped;;;;\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:B\r\nADR:;;Untyped;;;;\r\nADR;TYPE=pref;TYPE=home:;;Home;;;;\r\nEND:VCARD\r\n",
       {"c.vcf#0 A |  /  /  | Untyped /  /  /  |  /  /  /  | ", "c.vcf#1 B |  /  /  | Home /  /  /  |  /  /  /  | "}},
      {"a fold inside a multi-byte character, invalid UTF-8 and backslashes",
       "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Jyv\xC3\r\n \xA4skyl\xC3\xA4\r\nN:\xFF;\\\\;\\N\r\nEND:VCARD\r\n",
       {"c.vcf#0 Jyv\xC3\xA4skyl\xC3\xA4 | \xEF\xBF\xBD / \\ / \n |  /  /  /  |  /  /  /  | "}},
      {"ADR and N with fewer and more parts",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Solo\r\nADR;TYPE=home:;;Short\r\nADR;TYPE=work:a;b;c;d;e;f;g;h;i\r\nEND:"
       "VCARD\r\n",
       {"c.vcf#0  | Solo /  /  | Short /  /  /  | c / d / e / f | "}},
      {"an older card: the bare HOME, a quoted-printable address not read, never rewritten",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Old Card\r\nN:Card;Old\r\nADR;HOME:;;1 Old Rd;Oldtown;;;\r\n"
       "ADR;WORK;ENCODING=QUOTED-PRINTABLE:;;=C3=A4;;;;\r\nEND:VCARD\r\n",
       {"c.vcf#0 Old Card | Card / Old /  | 1 Old Rd / Oldtown /  /  |  /  /  /  |  | read-only"}},
  };
  for (const auto& c : cases) {
    TempDataRoot root;
    const ContactFolder folder = Opened(root, {{"c.vcf", c.file}});
    EXPECT_EQ(ShownAll(folder), c.cards) << c.what;
  }
}

// Only regular "*.vcf" files of the folder itself are read, in file-name order; a missing
// folder is an empty store and one that is not a folder is an error.
TEST(ContactFolderOpen, WhatIsReadAndWhenOpenFails) {
  const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:X\r\nEND:VCARD\r\n";
  {
    TempDataRoot root;
    ContactFolder folder;
    EXPECT_TRUE(folder.Open());
    EXPECT_TRUE(folder.Contacts().empty());
  }
  {
    TempDataRoot root;
    // Put makes a regular file of the name Contacts here, which is the case that must fail, unlike
    // the absent folder above.
    root.Put("Contacts", card);
    ContactFolder folder;
    EXPECT_FALSE(folder.Open());
  }
  {
    TempDataRoot root;
    // This makes sub.vcf a directory with a card inside. The card must not be listed, since the
    // reading does not go down into folders, but sub.vcf itself is reported below because its name
    // looks like a card's.
    root.Put("Contacts/sub.vcf/in.vcf", card);
    root.Put("Contacts/notes.txt", card);
    // The name holds ".vcf" but does not end in it, so it is passed over in silence like
    // notes.txt; neither appears in Unreadable().
    root.Put("Contacts/a.vcf.kavio-Ab12Cd", card);
    // The line breaks alone fill kMaxContactFileBytes, so with the card in front the file is over
    // the limit by the card's length.
    root.Put("Contacts/big.vcf", card + std::string(platform::kMaxContactFileBytes, '\n'));
    // A.VCF shows that the extension counts in either letter case. It is written after b.vcf and
    // still listed first, so the order comes from the names.
    const ContactFolder folder = Opened(root, {{"b.vcf", card}, {"A.VCF", card}});
    std::vector<std::string> files;
    for (const Contact& c : folder.Contacts()) files.push_back(c.id.file);
    EXPECT_EQ(files, (std::vector<std::string>{"A.VCF", "b.vcf"}));
    // Names of cards that were not read, so that none is left out without a word.
    EXPECT_EQ(folder.Unreadable(), (std::vector<std::string>{"big.vcf", "sub.vcf"}));
  }
  // The root user can read a folder whatever its permission bits say, so Open would succeed there
  // and the check would fail.
  if (::getuid() != 0) {
    TempDataRoot root;
    root.Put("Contacts/a.vcf", card);
    fs::permissions(ContactsPath(root), fs::perms::none);
    ContactFolder folder;
    EXPECT_FALSE(folder.Open());
    // Access is given back before root goes out of scope, as the folder can be neither listed nor
    // emptied without it.
    fs::permissions(ContactsPath(root), fs::perms::owner_all);
  }
}

// A named pipe called "*.vcf" is no card file: it is never opened, so a program at its other
// end can neither hold the folder's reading up nor slip a card in. The feeder here waits for a
// reader and then writes one card, so a pipe that were opened would show that card.
TEST(ContactFolderOpen, APipeNamedAsACardIsNeverOpened) {
  TempDataRoot root;
  root.Put("Contacts/a.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Filed\r\nEND:VCARD\r\n");
  const fs::path pipe = ContactsPath(root) / "piped.vcf";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::atomic<bool> done{false};
  std::thread feeder([&] {
    // Polls instead of blocking: a blocking open for writing would wait for a reader that is not
    // meant to come, and the join below would hang.
    while (!done) {
      const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);  // succeeds once a reader is there
      if (fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Piped\r\nEND:VCARD\r\n";
      EXPECT_EQ(::write(fd, card.data(), card.size()), static_cast<ssize_t>(card.size()));
      ::close(fd);
      return;
    }
  });
  ContactFolder folder;
  // The result is kept and checked only after the join. Leaving the test with the thread still
  // joinable would end the whole process.
  const bool opened = folder.Open();
  done = true;
  feeder.join();
  EXPECT_TRUE(opened);
  std::vector<std::string> names;
  for (const Contact& c : folder.Contacts()) names.push_back(c.fileAs.ToUtf8());
  EXPECT_EQ(names, std::vector<std::string>{"Filed"});
  // The pipe is passed over but still named, so the user can learn that something called a card
  // was not read.
  EXPECT_EQ(folder.Unreadable(), std::vector<std::string>{"piped.vcf"});
}

// A user may make the folder a link to one that a sync tool keeps.
TEST(ContactFolderOpen, FollowsALinkedFolder) {
  TempDataRoot root;
  root.Put("synced/x.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Linked\r\nEND:VCARD\r\n");
  fs::create_directory_symlink(root.path() / "synced", ContactsPath(root));
  ContactFolder folder;
  ASSERT_TRUE(folder.Open());
  // ASSERT, because the next line indexes the list.
  ASSERT_EQ(folder.Contacts().size(), 1u);
  EXPECT_EQ(folder.Contacts()[0].fileAs, u"Linked");
}

// A folder of this size must be listed whole, and the card written last must be found by its
// identifier; no time is measured.
TEST(ContactFolderOpen, FiveThousandCards) {
  constexpr int kCards = 5000;
  TempDataRoot root;
  for (int i = 0; i < kCards; ++i) {
    // Counting from 10000 keeps the names five digits wide, 10000.vcf to 14999.vcf, so file-name
    // order is also the order of i.
    root.Put("Contacts/" + std::to_string(10000 + i) + ".vcf",
             "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Name " + std::to_string(i) + "\r\nEND:VCARD\r\n");
  }
  ContactFolder folder;
  ASSERT_TRUE(folder.Open());
  ASSERT_EQ(folder.Contacts().size(), static_cast<size_t>(kCards));
  const Contact* last = folder.Find({std::to_string(10000 + kCards - 1) + ".vcf", 0});
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->fileAs, CString::FromUtf8("Name " + std::to_string(kCards - 1)));
}

TEST(ContactFolderFind, ByIdentifierAndByDisplayName) {
  TempDataRoot root;
  const ContactFolder folder = Opened(root, {{"b.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Smith\r\nEND:VCARD\r\n"},
                                             {"a.vcf",
                                              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jones\r\nEND:VCARD\r\n"
                                              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:SMITH\r\nEND:VCARD\r\n"}});
  // The number in an identifier is the card's index within its file, counted from 0: a.vcf has two
  // cards, so 1 is found and 2 is not.
  ASSERT_NE(folder.Find({"a.vcf", 1}), nullptr);
  EXPECT_EQ(folder.Find({"a.vcf", 1})->fileAs, u"SMITH");
  EXPECT_EQ(folder.Find({"a.vcf", 2}), nullptr);
  EXPECT_EQ(folder.Find({"c.vcf", 0}), nullptr);

  const auto ids = [](const std::vector<const Contact*>& found) {
    std::vector<std::string> shown;
    for (const Contact* c : found) shown.push_back(c->id.file + "#" + std::to_string(c->id.card));
    return shown;
  };
  // The flag chooses whether letter case is ignored. With false, Smith finds b.vcf alone; with
  // true, smith also finds SMITH in a.vcf, and the results follow the file names although b.vcf
  // was put first.
  EXPECT_EQ(ids(folder.FindByDisplayName(u"Smith", false)), (std::vector<std::string>{"b.vcf#0"}));
  EXPECT_EQ(ids(folder.FindByDisplayName(u"smith", true)), (std::vector<std::string>{"a.vcf#1", "b.vcf#0"}));
  // The whole name has to match; a beginning such as Smit finds nothing even when case is ignored.
  EXPECT_TRUE(folder.FindByDisplayName(u"Smit", true).empty());
}

// The middle name, the state and the work address stay empty on purpose. The expected file then
// shows that empty parts keep their separators, as in "Kouvola;;17100;", and that no ADR line is
// written for an empty work address.
Contact NewContact() {
  Contact c;
  c.fileAs = u"Smith, John";
  c.firstName = u"John";
  c.lastName = u"Smith";
  c.home = {u"25 Main St", u"Kouvola", u"", u"17100"};
  c.position = u"H45484900,19014177";
  return c;
}

// A new card is version 3.0 with a generated UID in a file named after it; it reads back
// as written, also after the folder is opened again.
TEST(ContactFolderAdd, WritesANewCardInANewFile) {
  TempDataRoot root;
  ContactFolder folder;
  // The root holds no Contacts folder yet. Open accepts that, and the first Add has to create it.
  ASSERT_TRUE(folder.Open());
  Contact contact = NewContact();
  // Add writes the new identifier into the contact it is given; the checks below take the file
  // name from there.
  ASSERT_TRUE(folder.Add(contact));
  // The third group starts with 4 and the fourth with 8, 9, a or b, which are the version and
  // variant marks of a random UUID. The parentheses leave out ".vcf", so uid[1] is the text that
  // must also stand in the UID line.
  const std::regex uuidName("([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})\\.vcf");
  std::smatch uid;
  ASSERT_TRUE(std::regex_match(contact.id.file, uid, uuidName)) << contact.id.file;
  EXPECT_EQ(contact.id.card, 0);
  EXPECT_EQ(ReadFile(ContactsPath(root) / contact.id.file),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid[1].str() +
                "\r\nFN:Smith\\, John\r\nN:Smith;John;;;\r\nADR;TYPE=home:;;25 Main St;Kouvola;;17100;\r\n"
                "X-KAVIO-POSITION:H45484900\\,19014177\r\nEND:VCARD\r\n");
  EXPECT_EQ(FolderEntries(ContactsPath(root)), std::vector<std::string>{contact.id.file});

  const std::string expected = contact.id.file + "#0 " + Shown(contact);
  // The folder's own list must show the new card without another Open; the second object then
  // checks that the disk says the same.
  EXPECT_EQ(ShownAll(folder), std::vector<std::string>{expected});
  ContactFolder reopened;
  ASSERT_TRUE(reopened.Open());
  EXPECT_EQ(ShownAll(reopened), std::vector<std::string>{expected});
}

// Whatever the texts hold, the file's name is a fresh UUID and the file is in the folder.
TEST(ContactFolderAdd, FileNamesNeverComeFromContent) {
  TempDataRoot root;
  ContactFolder folder;
  ASSERT_TRUE(folder.Open());
  std::set<std::string> names;
  for (const char16_t* text :
       {u"../../escape", u"a/b\\c", u"..", u"x.vcf", u"", u"\n", u"Smith, John", u"Smith, John"}) {
    Contact contact;
    contact.fileAs = text;
    contact.lastName = text;
    contact.home.street = text;
    ASSERT_TRUE(folder.Add(contact));
    EXPECT_TRUE(std::regex_match(contact.id.file, std::regex("[0-9a-f-]{36}\\.vcf"))) << contact.id.file;
    names.insert(contact.id.file);
  }
  // The eight texts include "Smith, John" twice, so eight names show that equal contacts do not
  // share or replace a file.
  EXPECT_EQ(names.size(), 8u);
  // Nothing may appear beside Contacts in the root, which a text with "../" used as a name could
  // cause.
  EXPECT_EQ(FolderEntries(root.path()), std::vector<std::string>{"Contacts"});
  // A std::set runs in sorted order, which matches the sorted names from FolderEntries.
  EXPECT_EQ(FolderEntries(ContactsPath(root)), std::vector<std::string>(names.begin(), names.end()));
}

// Written lines are at most 75 octets; a character that does not fit whole goes to the next
// line, so no line cuts a UTF-8 sequence.
TEST(ContactFolderWrite, FoldsAt75OctetsBetweenCharacters) {
  const struct {
    size_t letters;
    const char* character;
    // Length of the first line without its CRLF, counting "FN:". With 71 letters the line has 3 +
    // 71 = 74 octets and a two-octet character would make 76, so it moves down and the line ends
    // at 74. With 69 letters a three-octet character gives 3 + 69 + 3 = 75 and just fits, while a
    // four-octet one would make 76 and leaves 72.
    size_t firstLineOctets;
  } cases[] = {{71, "\xC3\xA4", 74},
               {72, "\xC3\xA4", 75},
               {70, "\xE4\xB8\xAD", 73},
               {69, "\xE4\xB8\xAD", 75},
               {69, "\xF0\x9F\x9A\x97", 72}};
  for (const auto& c : cases) {
    TempDataRoot root;
    ContactFolder folder;
    Contact contact;
    // The 150 letters are more than two continuation lines can hold, at 74 octets each after the
    // leading blank, so the text folds several times and not only at the spot under test.
    const std::string name = std::string(c.letters, 'A') + c.character + std::string(150, 'b') + c.character;
    contact.fileAs = CString::FromUtf8(name);
    ASSERT_TRUE(folder.Add(contact));
    const std::string text = ReadFile(ContactsPath(root) / contact.id.file);
    // The search includes the CRLF before FN so that only the start of a line matches; adding 2
    // steps over it to the F.
    const size_t fn = text.find("\r\nFN:") + 2;
    const size_t firstEnd = text.find("\r\n", fn);
    EXPECT_EQ(firstEnd - fn, c.firstLineOctets) << c.letters << " " << c.character;
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      EXPECT_LE(end - start, 75u) << text.substr(start, end - start);
      if (text[start] == ' ') {
        // A leading blank marks a continuation line. An octet of the form 10xxxxxx right after it
        // would be the middle of a UTF-8 sequence, so the character would have been cut.
        EXPECT_NE(static_cast<unsigned char>(text[start + 1]) & 0xC0, 0x80) << c.letters;
      }
    }
    ContactFolder reopened;
    ASSERT_TRUE(reopened.Open());
    EXPECT_EQ(reopened.Contacts().at(0).fileAs.ToUtf8(), name);
  }
}

// A card of another program: a PHOTO, its own X- properties, groups, a line without CR and a
// second card. A save changes the owned fields' lines and nothing else.
const char kOtherProgramsCard[] =
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "PRODID:-//Other Program//EN\r\n"
    "UID:abc-123\r\n"
    "FN:Smith\\, John\r\n"
    "N:Smith;John;;Mr.;Jr.\r\n"
    "item1.ADR;TYPE=HOME;X-FORMAT=us:PO Box 9;Suite 4;1 Old Street;Oldtown;CA;90731;USA\r\n"
    "item1.X-ABADR:us\r\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHR\r\n"
    " ofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAABAAEBAREA/8QAFAAB\r\n"
    " AAAAAAAAAAAAAAAAAAAACf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AKp//2Q==\r\n"
    "X-OTHER-APP-FLAGS;X-PARAM=\"a:b\":keep\\,me;as is\r\n"
    "NOTE:line one\\nline two\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\n"
    "VERSION:4.0\r\n"
    "FN:Second Card\r\n"
    "END:VCARD\r\n";

TEST(ContactFolderSave, KeepsEveryLineItDoesNotOwn) {
  TempDataRoot root;
  ContactFolder folder = Opened(root, {{"other.vcf", kOtherProgramsCard}});
  const fs::path file = ContactsPath(root) / "other.vcf";
  ASSERT_EQ(folder.Contacts().size(), 2u);

  // A save with no change must give back the same bytes, including the NOTE line that ends in LF
  // alone and a PHOTO line longer than 75 octets, which a save that wrote all lines anew would
  // alter.
  Contact unchanged = folder.Contacts()[0];
  ASSERT_TRUE(folder.Save(unchanged));
  EXPECT_EQ(ReadFile(file), kOtherProgramsCard);

  Contact first = folder.Contacts()[0];
  first.fileAs = u"Smith, Jane";
  // Changes the second part of N only; "Mr." and "Jr." have no field in Contact and must survive
  // in their places.
  first.firstName = u"Jane";
  first.home.street = u"25 New Street";
  first.position = u"W1,2;H3,4";
  // A save does not write the work address, so this text must not turn up in the file or in the
  // list.
  first.work.street = u"not owned";
  ASSERT_TRUE(folder.Save(first));
  Contact second = folder.Contacts()[1];
  second.position = u"W5,6";
  ASSERT_TRUE(folder.Save(second));

  // The rewritten ADR line keeps its group, parameters, PO box, suite and country. It reaches 75
  // octets at the first digit of the postal code and therefore folds into "9" and "0731". The
  // position had no line in either card, so a new one goes directly before that card's END, and
  // the second save leaves the first card as the first save wrote it.
  EXPECT_EQ(ReadFile(file),
            "BEGIN:VCARD\r\n"
            "VERSION:3.0\r\n"
            "PRODID:-//Other Program//EN\r\n"
            "UID:abc-123\r\n"
            "FN:Smith\\, Jane\r\n"
            "N:Smith;Jane;;Mr.;Jr.\r\n"
            "item1.ADR;TYPE=HOME;X-FORMAT=us:PO Box 9;Suite 4;25 New Street;Oldtown;CA;9\r\n"
            " 0731;USA\r\n"
            "item1.X-ABADR:us\r\n"
            "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHR\r\n"
            " ofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAABAAEBAREA/8QAFAAB\r\n"
            " AAAAAAAAAAAAAAAAAAAACf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AKp//2Q==\r\n"
            "X-OTHER-APP-FLAGS;X-PARAM=\"a:b\":keep\\,me;as is\r\n"
            "NOTE:line one\\nline two\n"
            "X-KAVIO-POSITION:W1\\,2\\;H3\\,4\r\n"
            "END:VCARD\r\n"
            "BEGIN:VCARD\r\n"
            "VERSION:4.0\r\n"
            "FN:Second Card\r\n"
            "X-KAVIO-POSITION:W5\\,6\r\n"
            "END:VCARD\r\n");
  EXPECT_EQ(FolderEntries(ContactsPath(root)), std::vector<std::string>{"other.vcf"});

  // Cleared to match what the folder should list, since the work street set above was not saved.
  first.work = {};
  const std::vector<std::string> saved = ShownAll(folder);
  EXPECT_EQ(saved, (std::vector<std::string>{"other.vcf#0 " + Shown(first), "other.vcf#1 " + Shown(second)}));
  ContactFolder reopened;
  ASSERT_TRUE(reopened.Open());
  EXPECT_EQ(ShownAll(reopened), saved);
}

// A part the save keeps goes back as it was read, also when the parts added after it would
// otherwise take its last, unpaired backslash for the escape of their ';'.
TEST(ContactFolderSave, KeptPartsReadBackAsTheyWere) {
  TempDataRoot root;
  ContactFolder folder =
      Opened(root, {{"c.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:F\r\nN:Family;Given;Mid\\\r\nEND:VCARD\r\n"}});
  Contact contact = folder.Contacts().at(0);
  ASSERT_EQ(contact.middleName, u"Mid\\");
  // Changing the family name makes the save build N again with the middle name as a kept part. Put
  // back bare with a ';' behind it, the part would be "Mid\;" and would read as "Mid;".
  contact.lastName = u"Other";
  ASSERT_TRUE(folder.Save(contact));
  ContactFolder reopened;
  ASSERT_TRUE(reopened.Open());
  EXPECT_EQ(Shown(reopened.Contacts().at(0)), Shown(contact));
}

// A CR alone inside a value is a line break: it reads as one, and a field moved into another
// part reads back the same after the save.
TEST(ContactFolderSave, ALoneCarriageReturnReadsAsTheLineBreakItIsWrittenAs) {
  TempDataRoot root;
  ContactFolder folder =
      Opened(root, {{"c.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:F\r\nN:Family;Two\rLines;;;\r\nEND:VCARD\r\n"}});
  Contact contact = folder.Contacts().at(0);
  ASSERT_EQ(contact.firstName, u"Two\nLines");
  // The break now stands twice in N: in the first name, which the save keeps, and in the last
  // name, which it writes anew. Both have to read back as the same text.
  contact.lastName = contact.firstName;
  ASSERT_TRUE(folder.Save(contact));
  ContactFolder reopened;
  ASSERT_TRUE(reopened.Open());
  EXPECT_EQ(Shown(reopened.Contacts().at(0)), Shown(contact));
}

// A save is refused, and the file left as it is, when the card is not the one listed any
// more, is of an older version, or was never listed.
TEST(ContactFolderSave, RefusedWithoutTouchingTheFile) {
  const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Listed\r\nEND:VCARD\r\n";
  const struct {
    const char* what;
    std::string listed;
    std::optional<std::string> saved;  // the file when saved; nothing: removed; empty: as listed
    // Put on the contact just before the save, so it can name a card that the folder does not
    // have.
    platform::ContactId id;
  } cases[] = {
      {"card gone", card + card, card, {"c.vcf", 1}},
      {"file gone", card, std::nullopt, {"c.vcf", 0}},
      {"another name now", card, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Other\r\nEND:VCARD\r\n", {"c.vcf", 0}},
      {"older version", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Listed\r\nEND:VCARD\r\n", "", {"c.vcf", 0}},
      {"never listed", card, "", {"../c.vcf", 0}},
  };
  for (const auto& c : cases) {
    TempDataRoot root;
    ContactFolder folder = Opened(root, {{"c.vcf", c.listed}});
    const fs::path file = ContactsPath(root) / "c.vcf";
    // The file changes only after the folder was opened, so the list in memory is out of date when
    // Save is called.
    if (!c.saved) fs::remove(file);
    if (c.saved && !c.saved->empty()) root.Put("Contacts/c.vcf", *c.saved);
    const std::string before = ReadFile(file);
    Contact contact = folder.Contacts().at(0);
    // In the "card gone" row both listed cards are equal, so the first contact with index 1 stands
    // for the second card, which is no longer in the file.
    contact.id = c.id;
    // A real change, so that a save that wrongly went through would show in the file.
    contact.position = u"W1,2";
    EXPECT_FALSE(folder.Save(contact)) << c.what;
    EXPECT_EQ(ReadFile(file), before) << c.what;
    // A refused save may neither leave a temporary file behind nor bring a removed file back.
    EXPECT_EQ(FolderEntries(ContactsPath(root)).size(), fs::exists(file) ? 1u : 0u) << c.what;
  }
}

// Damaged and hostile files: each is listed, read as far as it is sound, or passed over;
// a card is rewritten only when it could be read whole, and then only as asked.
TEST(ContactFolderRead, BadInput) {
  const auto card = [](const std::string& lines, const char* version = "3.0") {
    return "BEGIN:VCARD\r\nVERSION:" + std::string(version) + "\r\n" + lines + "END:VCARD\r\n";
  };
  std::string binary;
  // 7 and 256 share no factor, so 256 steps meet each byte value once; the 512 bytes hold each
  // value twice, NUL, CR and LF included.
  for (int i = 0; i < 512; ++i) binary += static_cast<char>(i * 7 % 256);
  std::string manyProperties;
  // The reader gives up before the FN that follows these lines: the row expects an empty name and
  // a card that cannot be saved, because it was not read whole.
  for (size_t i = 0; i < 30000; ++i) manyProperties += "X-A:" + std::to_string(i) + "\r\n";
  std::string photo = "PHOTO;ENCODING=b;TYPE=JPEG:";
  // Makes 40000 folds of 77 octets, about 3 MB. These are more lines than the 30000 above but a
  // single property, so this card is read whole and stays writable.
  for (int i = 0; i < 40000; ++i) photo += std::string(74, 'Q') + "\r\n ";
  photo += "Q\r\n";
  // The "NUL bytes" row gives the length 8 by hand, because a std::string made from the literal
  // alone would end at the NUL.
  const struct {
    const char* what;
    std::string file;
    size_t cards;
    const char16_t* fileAs;  // of the first card
    // Also the expected result of Save. Being listed and being writable are separate: a card
    // without END is listed as "Cut" but refused, and so are an unknown version and a
    // quoted-printable name.
    bool writable;
  } cases[] = {
      {"empty", "", 0, nullptr, false},
      {"binary", binary, 0, nullptr, false},
      {"NUL bytes", card(std::string("FN:a\0b\r\n", 8)), 1, u"a\uFFFDb", true},
      {"no BEGIN", "VERSION:3.0\r\nFN:x\r\nEND:VCARD\r\n", 0, nullptr, false},
      {"END missing", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cut\r\n", 1, u"Cut", false},
      {"only BEGIN", "BEGIN:VCARD", 1, u"", false},
      {"nested BEGIN", card("FN:Outer\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Inner\r\nEND:VCARD\r\n"), 1, u"Outer", true},
      {"property without ':'", card("GARBAGE LINE\r\n:no name\r\nFN:Ok\r\n"), 1, u"Ok", true},
      {"a line of a megabyte", card("NOTE:" + std::string(1 << 20, 'x') + "\r\nFN:Long\r\n"), 1, u"Long", true},
      {"tens of thousands of properties", card(manyProperties + "FN:Late\r\n"), 1, u"", false},
      {"invalid UTF-8", card("FN:\xC3(\xE2\x82\r\n"), 1, u"\uFFFD(\uFFFD", true},
      {"unknown and quoted parameters", card("FN;X-ODD=\"q;u:o\";LANGUAGE=fi:Quoted\r\n"), 1, u"Quoted", true},
      {"quoted-printable name", card("FN;ENCODING=QUOTED-PRINTABLE:=41\r\n"), 1, u"", false},
      {"quoted-printable old card", card("FN;QUOTED-PRINTABLE:=41=\r\n=42\r\n", "2.1"), 1, u"", false},
      {"large PHOTO", card("FN:Pictured\r\n" + photo), 1, u"Pictured", true},
      {"unknown version", card("FN:Future\r\n", "5.0"), 1, u"Future", false},
      {"over the size cap", card("FN:Big\r\nNOTE:" + std::string(platform::kMaxContactFileBytes, 'x') + "\r\n"), 0,
       nullptr, false},
  };
  for (const auto& c : cases) {
    TempDataRoot root;
    ContactFolder folder = Opened(root, {{"c.vcf", c.file}});
    ASSERT_EQ(folder.Contacts().size(), c.cards) << c.what;
    if (c.cards == 0) continue;
    Contact contact = folder.Contacts()[0];
    EXPECT_EQ(contact.fileAs.str(), c.fileAs) << c.what;
    EXPECT_EQ(contact.writable, c.writable) << c.what;
    contact.position = u"W1,2";
    EXPECT_EQ(folder.Save(contact), c.writable) << c.what;
    const std::string after = ReadFile(ContactsPath(root) / "c.vcf");
    if (!c.writable) {
      EXPECT_EQ(after, c.file) << c.what;
      continue;
    }
    // Searched from the end, because in the "nested BEGIN" row the first END:VCARD closes the
    // inner card and the new line belongs to the outer one.
    const size_t end = c.file.rfind("END:VCARD");
    EXPECT_EQ(after, c.file.substr(0, end) + "X-KAVIO-POSITION:W1\\,2\r\n" + c.file.substr(end)) << c.what;
  }
}

}  // namespace
