// The index file's header (map version) and the texts of About and the services help.
#include <gtest/gtest.h>

#include <fstream>

#include "address/index_file.h"
#include "comma_locale.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "resources/resource.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

// A file of `text` stored with the byte transform.
void WriteStored(const std::filesystem::path& path, std::string text) {
  // The same step as ScrambleAdd80, but applied to the whole string, zeros included.
  for (char& c : text) c = static_cast<char>(static_cast<unsigned char>(c) + 0x80);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// An index file whose header holds `version` as field 1.
void WriteIndex(const std::filesystem::path& path, const std::string& version) {
  // The text opens with '!' so that the length before it is field 0 and the version field 1.
  const std::string rest = "!" + version + "!0!CA!0!x!x!x!x!";
  char length[21];
  // The length counts its own 20 digits but not the table bytes after the header: version "1.20"
  // makes rest 21 characters long, so 41 is written.
  std::snprintf(length, sizeof length, "%020zu", rest.size() + 20);
  WriteStored(path, length + rest + "trailing table bytes");
}

// copy_file fails on a target that already exists, so each map needs a fresh root or a name of its
// own.
void PlaceMap(const testhost::FreshDataRoot& root, const std::string& relative) {
  const auto target = root.Path() / relative;
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(KAVIO_SAMPLE_MAP, target);
}

// Without a point the last two digits are hundredths, so "120" reads as 1.20 and "9" as 0.09. The
// cases sit on both sides of the accepted range: 0.95 and 8.95 pass, 0.90 and 8.96 do not. A
// refused version still has its text.
TEST(IndexFile, VersionWithAndWithoutPointAndTheRangeTest) {
  const struct {
    const char* written;
    const char16_t* text;
    int accepted;
  } cases[] = {{"1.20", u"1.20", 1}, {"120", u"1.20", 1},   {"895", u"8.95", 1},  {"95", u"0.95", 1},
               {"0.90", u"0.90", 0}, {"12.5", u"12.50", 0}, {"8.96", u"8.96", 0}, {"9", u"0.09", 0}};
  for (const auto& c : cases) {
    testhost::FreshDataRoot root;
    WriteIndex(root.Host("m.inx"), c.written);
    // Neither result of the check is -1, so a check that did not finish shows up as a failure.
    int accepted = -1;
    CString text, message;
    Host::Run([](Host&) {},
              [&](Host& h) {
                h.Do([&] {
                  CIndexFile index;
                  text = index.GetMapVersionText(u"\\m.inx");
                });
                h.Do([&] {
                  CIndexFile index;
                  accepted = index.CheckMapVersion(u"\\m.inx");
                });
                // Only a refusal opens a message box. Its text must be read before the tap on OK
                // closes it; for an accepted version the message stays empty, which is checked
                // below.
                if (h.ModalDepth() == 1) {
                  message = h.ControlText(IDC_MESSAGE_TEXT);
                  h.Tap(h.ControlCentre(IDOK));
                }
              });
    EXPECT_EQ(text, CString(c.text)) << c.written;
    EXPECT_EQ(accepted, c.accepted) << c.written;
    const CString refusal = u"Map version " + CString(c.text) + u" is incompatible with application.";
    EXPECT_EQ(message, c.accepted ? CString() : refusal);
  }
}

// Headers that cannot be read whole or hold no version: no version text, and the check
// names the map team instead of ending silently.
TEST(IndexFile, DamagedHeaders) {
  // Each case breaks one thing. The first is sound, as blanks before the length are allowed: 20
  // characters and the 11 after them make 31. The second claims 40 but holds 31. The next two have
  // correct lengths, 36 and 30, so only their version can be the cause. A null version means that
  // no text and a refusal are expected.
  const struct {
    const char* name;
    std::string text;
    const char16_t* version;
  } cases[] = {
      {"blank-padded length", "                  31!1.20!@!CA!", u"1.20"},
      {"short of its length", "00000000000000000040!1.20!@!CA!", nullptr},
      {"a version of nine characters", "00000000000000000036!1.2000000!@!CA!", nullptr},
      {"a version without a digit", "00000000000000000030!nan!@!CA!", nullptr},
      {"a length of twenty nines", "99999999999999999999!1.20!@!CA!", nullptr},
  };
  for (const auto& c : cases) {
    testhost::FreshDataRoot root;
    WriteStored(root.Host("m.inx"), c.text);
    CString text, message;
    int accepted = -1;
    Host::Run([](Host&) {},
              [&](Host& h) {
                text = h.Query<CString>([] { return CIndexFile().GetMapVersionText(u"\\m.inx"); });
                h.Do([&] { accepted = CIndexFile().CheckMapVersion(u"\\m.inx"); });
                if (h.ModalDepth() == 1) {
                  message = h.ControlText(IDC_MESSAGE_TEXT);
                  h.Tap(h.ControlCentre(IDOK));
                }
              });
    EXPECT_EQ(text, CString(c.version ? c.version : u"")) << c.name;
    EXPECT_EQ(accepted, c.version ? 1 : 0) << c.name;
    EXPECT_EQ(message, c.version ? CString() : CString(u"Notify Ordwell for this index file error!")) << c.name;
  }
}

// The two getters report a missing file by an empty text and 0.0; the check also tells the user in
// a message box.
TEST(IndexFile, MissingFileHasNoVersion) {
  testhost::FreshDataRoot root;
  Host::Run([](Host&) {},
            [&](Host& h) {
              EXPECT_EQ(h.Query<CString>([] { return CIndexFile().GetMapVersionText(u"\\none.inx"); }), CString());
              EXPECT_EQ(h.Query<double>([] { return CIndexFile().GetMapVersion(u"\\none.inx"); }), 0.0);
              h.Do([] { CIndexFile().CheckMapVersion(u"\\none.inx"); });
              EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), CString(u"Error to open index file"));
            });
}

// The folder is made first, as the picture is written straight into it. A picture that fails is
// reported without ending the test.
void Shoot(Host& h, const std::string& name) {
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + name + ".png"));
}

// About uses the general message dialog, so its id is checked before the text is trusted to be
// About's. The text is read before the tap, while the control still exists, and the dialog is
// closed so that the caller gets the frame back.
CString AboutText(Host& h) {
  h.Do([] { GetMainFrame()->SendMessage(WM_COMMAND, ID_MAPS_ABOUT); });
  EXPECT_EQ(h.TopDialogId(), IDD_MESSAGE);
  Shoot(h, "about");
  const CString text = h.ControlText(IDC_MESSAGE_TEXT);
  h.Tap(h.ControlCentre(IDOK));
  return text;
}

// Paths are relative to the data root. A null map starts the program without one, and a null index
// means that no index file is written.
struct VersionLineCase {
  const char* map;
  const char* index;
  const char16_t* line;
};

// The second line of About after the program's version (the edit keeps '\n' only).
void ExpectMapVersionLine(const VersionLineCase& c) {
  testhost::FreshDataRoot root;
  std::vector<std::string> args;
  if (c.map) {
    PlaceMap(root, c.map);
    // The program gets the map as a command line argument, by its full path on the host.
    args.push_back((root.Path() / c.map).string());
  }
  if (c.index) WriteIndex(root.Path() / c.index, "2.05");
  Host::RunProgram(theApp, args, [&](Host& h) {
    // A map without its index: the view says so when it takes the map.
    if (c.map && !c.index) {
      // A failed ASSERT leaves only this lambda, so the rest of the run is skipped but the test
      // function goes on.
      ASSERT_EQ(h.ControlText(IDC_MESSAGE_TEXT), CString(u"Error to open index file"));
      h.Tap(h.ControlCentre(IDOK));
    }
    const CString text = AboutText(h);
    // The inner Find gives the first line break and the outer one the second, so Left keeps
    // exactly the two lines of program version and build.
    EXPECT_EQ(text.Left(text.Find(u'\n', text.Find(u'\n') + 1)), CString(u"Kavio Version 7.81\n(Build 8418)"));
    // The line under test begins after the second line break and runs up to the third.
    const int start = text.Find(u'\n', text.Find(u'\n') + 1) + 1;
    EXPECT_EQ(text.Mid(start, text.Find(u'\n', start) - start).ToUtf8(), CString(c.line).ToUtf8())
        << (c.map ? c.map : "no map");
  });
}

// Shared by two tests, so that the comma locale is held to the very same text as the default one.
constexpr VersionLineCase kVersionFromIndex{"My Documents/m.tgx", "My Documents/m.inx", u"Map Version 2.05"};

TEST(About, MapVersionLine) {
  // A map whose name has no extension gives the same line as one whose index is absent; with no
  // map at all the user is asked to open one.
  const VersionLineCase cases[] = {
      kVersionFromIndex,
      {"My Documents/m.tgx", nullptr, u"Map Version is not available."},
      {"My Documents/plainmap", nullptr, u"Map Version is not available."},
      {nullptr, nullptr, u"Open a map and try again."},
  };
  for (const auto& c : cases) ExpectMapVersionLine(c);
}

// The index's version is read and shown with a point when the user's locale writes a comma.
TEST(About, MapVersionUnderACommaLocale) {
  // Must live until the end of the test, so that the whole program run happens under this locale.
  const CommaLocale comma;
  // A machine without such a locale skips the test, since a run there would prove nothing.
  if (!comma.available()) GTEST_SKIP() << CommaLocale::kMissing;
  ExpectMapVersionLine(kVersionFromIndex);
}

TEST(About, ServicesHelpHasItsFiveParagraphsInOrder) {
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    h.Do([] { GetMainFrame()->SendMessage(WM_COMMAND, ID_TERVO_HELP); });
    const CString text = h.ControlText(IDC_MESSAGE_TEXT);
    Shoot(h, "services-help");
    // Each heading has to be found beyond the one before it. Starting at -1 lets the first stand
    // at position 0, and a missing heading, which also gives -1, fails the comparison.
    int at = -1;
    for (const char16_t* heading :
         {u"TERVO NAVIGATOR\n", u"\n\nFLOWWATCH\n", u"\n\nPLACESEEK\n", u"\n\nMAPFETCH\n", u".\nTRAILCAST\n"}) {
      const int found = text.Find(heading);
      EXPECT_GT(found, at) << CString(heading).ToUtf8();
      at = found;
    }
  });
}

}  // namespace
