// The city and county search on index files in a fresh data root: the directory from the
// city loader, the "City Name" pick list, the records handed over, and the messages of
// damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "address/city_index.h"
#include "address/index_core.h"
#include "address/index_loaders.h"
#include "frame/kavio_app.h"
#include "frame/pick_list_dlg.h"
#include "inx_fixtures.h"
#include "resources/resource.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A writer error is reported but does not stop the caller, which then goes on with whatever bytes
// there are. A layout, when asked for, tells where each block and run lies in these bytes, and
// that is what Patch needs.
Bytes Built(const inxwrite::Index& index, inxwrite::Layout* layout = nullptr) {
  Bytes bytes;
  std::string error;
  EXPECT_TRUE(inxwrite::buildIndexFile(index, &bytes, &error, layout)) << error;
  return bytes;
}

// The files as the open maps "\c0.inx", "\c1.inx", ... (stem "c").
class OpenMaps {
 public:
  // File i becomes map i, the number that Names shows in front of each record. A second set in the
  // same root needs a stem of its own, or it would overwrite the files of the first.
  OpenMaps(const testhost::FreshDataRoot& root, const std::vector<Bytes>& files, const std::string& stem = "c")
      : files_(files.size()) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string name = stem + std::to_string(i) + ".inx";
      // The stream is a temporary that closes at the end of this statement, so the bytes are on
      // disk before Open reads the file below.
      std::ofstream(root.Host(name), std::ios::binary)
          .write(reinterpret_cast<const char*>(files[i].data()), static_cast<std::streamsize>(files[i].size()));
      EXPECT_TRUE(files_[i].Open(CString(u"\\") + CString(std::u16string(name.begin(), name.end()).c_str()),
                                 CFile::modeRead | CFile::typeBinary));
    }
  }
  // Points into files_, so it holds only as long as this object lives.
  CFile* Files() { return files_.data(); }
  int Count() const { return static_cast<int>(files_.size()); }

 private:
  std::vector<CFile> files_;
};

// The -100 values stand until the search has returned, so a result read while a dialog is still up
// cannot pass for a real 0 or 1.
struct Found {
  int result = -100;
  int regionFlag = -100;
  CString typed;
  CString firstName;
  std::vector<CString> output;
};

// Loads the directory of `city` and starts the search for `typed`; it runs on while a pick
// list or a message box is up.
std::shared_ptr<Found> Find(Host& h, OpenMaps& maps, const std::vector<CString>& bases, const CString& city,
                            const CString& typed) {
  // The result is shared between the caller and the running search, because this function can
  // return while the search still waits in a dialog. The maps are captured by reference and must
  // outlive the search; the bases and the city are copied, since callers pass temporaries.
  auto found = std::make_shared<Found>();
  found->typed = typed;
  h.Do([&maps, bases, city, found] {
    std::vector<CString> directory;
    // The directory has to be loaded first: FindCity looks for the typed text by way of the
    // entries found for the city.
    CCityIndexLoader().Load(maps.Files(), maps.Count(), bases, directory, city);
    CCityIndex index;
    // The typed text goes in and can come back rewritten, as when "ORANGE COUNTY" returns as
    // "ORANGE (REGION)".
    found->result =
        index.FindCity(maps.Files(), maps.Count(), bases, directory, found->output, found->typed, found->regionFlag);
    found->firstName = index.FirstEntryName();
  });
  return found;
}

// The output's map numbers and names ("0!ORANGE HILLS" for "   0!9!ORANGE HILLS!..." and
// "0!9!ORANGE HILLS!...").
std::vector<std::string> Names(const std::vector<CString>& output) {
  std::vector<std::string> names;
  for (const CString& record : output) {
    std::string text(record.GetLength(), ' ');
    for (int i = 0; i < record.GetLength(); ++i) text[static_cast<std::size_t>(i)] = static_cast<char>(record[i]);
    const auto map = kavio::inx::ReadNumber(kavio::inx::KeyOf(text));
    // An unreadable map number shows as -1 and an absent name as "?", so a malformed record fails
    // the comparison with a readable text.
    names.push_back(std::to_string(map.value_or(-1)) + "!" + std::string(kavio::inx::Field(text, 2).value_or("?")));
  }
  return names;
}

std::vector<CString> Rows(Host& h) {
  std::vector<CString> rows;
  for (const Host::ListRow& row : h.List(IDC_PICK_LIST).rows) rows.push_back(row.text);
  return rows;
}

void TapRow(Host& h, std::size_t row) { h.Tap(h.List(IDC_PICK_LIST).rows.at(row).rect.CenterPoint()); }

void Shoot(Host& h, const std::string& name) {
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + name + ".png"));
}

std::string ShapeName(const testhost::HostOptions& shape) {
  return std::to_string(shape.width) + "x" + std::to_string(shape.height);
}

// One base for each file of ThreeMaps, in the same order; a test that opens fewer files passes a
// shorter list.
const std::vector<CString> kCaBases = {u"CA!0", u"CA!0", u""};

std::vector<Bytes> ThreeMaps() {
  std::vector<Bytes> files;
  for (const inxwrite::Index& index : inxfixtures::threeMaps()) files.push_back(Built(index));
  return files;
}

TEST(CityIndexSearch, OrangeCountyGivesItsCitiesAndBlankRecords) {
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    OpenMaps maps(root, ThreeMaps());
    auto found = Find(h, maps, kCaBases, u"ORANGE", u"ORANGE COUNTY");
    // With no dialog open the search has run to its end, so the values checked next are final.
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(found->result, 1);
    EXPECT_EQ(found->regionFlag, 1);
    EXPECT_EQ(found->typed, CString(u"ORANGE (REGION)"));
    EXPECT_EQ(found->firstName, CString(u"ORANGE, CA"));
    EXPECT_EQ(Names(found->output),
              (std::vector<std::string>{"0!RIVERSIDE", "0!SPRINGDALE", "0!SPRINGFIELD", "0!ORANGE HILLS"}));
  });
}

// The directory is loaded for SPRINGFIELD while only SPRING is typed. Loaded for SPRING, the same
// typed text has two candidates and brings up the pick list, as the next test shows.
TEST(CityIndexSearch, OneCandidateTakesTheTypedName) {
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    OpenMaps maps(root, ThreeMaps());
    // SPRINGFIELD is the one name beginning with SPRING: every SPRING... city is returned.
    auto spring = Find(h, maps, kCaBases, u"SPRINGFIELD", u"SPRING");
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(spring->result, 1);
    EXPECT_EQ(spring->regionFlag, 0);
    EXPECT_EQ(Names(spring->output),
              (std::vector<std::string>{"0!SPRINGFIELD", "1!SPRINGFIELD", "1!SPRINGFIELD HEIGHTS"}));
    // RIVERSIDE with one open map stays unqualified.
    OpenMaps one(root, {ThreeMaps()[0]}, "one");
    auto riverside = Find(h, one, {u"CA!0"}, u"RIVERSIDE", u"RIVERSIDE");
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(riverside->result, 1);
    EXPECT_EQ(Names(riverside->output), std::vector<std::string>{"0!RIVERSIDE"});
    EXPECT_EQ(riverside->firstName, CString(u"RIVERSIDE, CA"));
  });
}

TEST(CityIndexSearch, SpringOffersItsCitiesAndTakesThePickedOne) {
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    OpenMaps maps(root, ThreeMaps());
    auto found = Find(h, maps, kCaBases, u"SPRING", u"SPRING");
    // The taps below need the pick list, so the test stops here if another dialog, or none, is up.
    ASSERT_EQ(h.TopDialogId(), static_cast<UINT>(IDD_PICK_LIST));
    EXPECT_EQ(h.Title(), CString(u"City Name"));
    EXPECT_EQ(Rows(h), (std::vector<CString>{u"SPRINGDALE", u"SPRINGFIELD"}));
    TapRow(h, 1);
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(found->result, 1);
    EXPECT_EQ(found->regionFlag, 0);
    // ORANGE HILLS comes along with the picked city although it was never a row of the list;
    // SPRINGDALE, the row not picked, is left out.
    EXPECT_EQ(Names(found->output), (std::vector<std::string>{"0!SPRINGFIELD", "0!ORANGE HILLS"}));
  });
}

TEST(CityIndexSearch, RiversideInTwoMapsNamedByCounty) {
  // Each shape gets its own data root and program run, so nothing carries over from the first
  // screen to the second.
  for (const testhost::HostOptions shape : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    testhost::FreshDataRoot root;
    Host::RunProgram(
        theApp, {},
        [&](Host& h) {
          OpenMaps maps(root, ThreeMaps());
          auto found = Find(h, maps, kCaBases, u"RIVERSIDE", u"RIVERSIDE");
          ASSERT_EQ(h.TopDialogId(), static_cast<UINT>(IDD_PICK_LIST));
          // Equal names would give two rows nobody could tell apart, so each takes its county:
          // ORANGE from map 0, SAN BERNARDINO from map 1.
          EXPECT_EQ(Rows(h), (std::vector<CString>{u"RIVERSIDE, ORANGE", u"RIVERSIDE, SAN BERNARDINO"}));
          Shoot(h, "city-name-riverside-" + ShapeName(shape));
          TapRow(h, 1);
          h.Tap(h.ControlCentre(IDOK));
          EXPECT_EQ(found->result, 1);
          // Only the picked map's record is returned, and its name keeps the county that the row
          // showed.
          EXPECT_EQ(Names(found->output), std::vector<std::string>{"1!RIVERSIDE, SAN BERNARDINO"});
        },
        shape);
  }
}

// Leaving the list without a row ends the search; so do candidates that are all counties,
// which leave no row to offer.
TEST(CityIndexSearch, NoRowChosenGivesNothing) {
  inxwrite::Index lakes;
  lakes.header.areaName = "CA";
  // LAKE begins both county names but not the city MILL, so the search below finds candidates and
  // yet has no city among them.
  lakes.entries = {{"MILL", {{1, "MILL", {}}}, {}, {{"LAKE", {1}}, {"LAKESIDE", {1}}}}};
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    OpenMaps maps(root, ThreeMaps());
    auto cancelled = Find(h, maps, kCaBases, u"SPRING", u"SPRING");
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(cancelled->result, 0);
    EXPECT_TRUE(cancelled->output.empty());
    auto noRow = Find(h, maps, kCaBases, u"SPRING", u"SPRING");
    // Clears the selection so that OK closes the list with no row chosen. The cast holds only
    // while the pick list is the topmost dialog, which is how Find leaves it here.
    h.Do([] { static_cast<CPickListDlg*>(AfxModalStack().back())->list.SetCurSel(-1); });
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(noRow->result, 0);
    EXPECT_TRUE(noRow->output.empty());
  });
  testhost::FreshDataRoot lakeRoot;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    OpenMaps maps(lakeRoot, {Built(lakes)});
    auto counties = Find(h, maps, {u"CA!0"}, u"MILL", u"LAKE");
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(counties->result, 0);
    // The flag stays 0 although the candidates were counties, unlike the ORANGE COUNTY search,
    // which sets it to 1.
    EXPECT_EQ(counties->regionFlag, 0);
  });
}

// A block without county records names none of its cities: two RIVERSIDEs stay apart only
// by the one county found.
TEST(CityIndexSearch, CountyRunOfLengthZero) {
  inxwrite::Index noCounty = inxfixtures::threeMaps()[1];
  // Emptying the list in every entry, not just RIVERSIDE's, leaves the whole second map without
  // county names.
  for (inxwrite::CityEntry& e : noCounty.entries) e.counties.clear();
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    OpenMaps maps(root, {Built(inxfixtures::threeMaps()[0]), Built(noCounty)});
    auto found = Find(h, maps, {u"CA!0", u"CA!0"}, u"RIVERSIDE", u"RIVERSIDE");
    ASSERT_EQ(h.TopDialogId(), static_cast<UINT>(IDD_PICK_LIST));
    // The plain RIVERSIDE is map 1's, which has no county to add; the one with ORANGE is map 0's.
    // Row 1 therefore leads to a record of map 0.
    EXPECT_EQ(Rows(h), (std::vector<CString>{u"RIVERSIDE", u"RIVERSIDE, ORANGE"}));
    TapRow(h, 1);
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(Names(found->output), std::vector<std::string>{"0!RIVERSIDE, ORANGE"});
  });
}

// --- Damaged files, made from the writer's bytes with one change.

// Rewrites the text of the stored bytes in [span) with `change`.
template <class Change>
void Patch(Bytes& bytes, const inxwrite::Span& span, Change change) {
  std::string text;
  // Stored bytes are the text plus 0x80, so '!' (0x21) is stored as 0xA1. The addition wraps at
  // 256: a text byte 0x80 is stored as 0.
  for (std::size_t i = 0; i < span.length; ++i) text += static_cast<char>(bytes[span.offset + i] - 0x80);
  change(text);
  // A change of length would shift everything behind the span away from the offsets in the layout.
  // On a mismatch this returns before anything is written back.
  ASSERT_EQ(text.size(), span.length);
  for (std::size_t i = 0; i < span.length; ++i) bytes[span.offset + i] = static_cast<std::uint8_t>(text[i] + 0x80);
}

// Steps the last digit of a block's field (after the XOR it is still a digit).
void StepField(std::string& block, std::size_t field) {
  std::size_t end = 0;
  for (std::size_t i = 0; i <= field; ++i) end = block.find('!', end) + 1;
  char& digit = block[end - 2];
  const char plain = static_cast<char>(digit ^ 0x9D);
  // The digit is unmasked, stepped and masked again. A 7 becomes 8 and a 9 becomes 0 with no
  // carry, so the number always changes while its length stays the same.
  digit = static_cast<char>(((plain - '0' + 1) % 10 + '0') ^ 0x9D);
}

struct Shown {
  CString text;
  CString title;
};

// Closes message boxes in the order they come up, reading each one before the tap that dismisses
// it. A pick list is left open, so the caller's check of the modal depth catches one that should
// not have appeared.
std::vector<Shown> TakeMessages(Host& h) {
  std::vector<Shown> shown;
  while (h.ModalDepth() > 0 && h.TopDialogId() != static_cast<UINT>(IDD_PICK_LIST)) {
    shown.push_back({h.ControlText(IDC_STATIC), h.Title()});
    h.Tap(h.ControlCentre(IDOK));
  }
  return shown;
}

TEST(CityIndexDamage, MessagesOfDamagedBlocks) {
  inxwrite::Index spring = inxfixtures::threeMaps()[0];
  inxwrite::Layout layout;
  const Bytes sound = Built(spring, &layout);
  // The same index with each block's stated length taking in its runs.
  spring.blockHoldsRuns = true;
  inxwrite::Layout holdingLayout;
  const Bytes holding = Built(spring, &holdingLayout);
  // In city-table order: "" ORANGE RIVERSIDE SPRING SPRINGFIELD.
  constexpr std::size_t kSpring = 3;
  // Offsets taken from the sound file also fit its damaged copies, because Patch never changes a
  // length.
  const inxwrite::BlockLayout& block = layout.blocks.at(kSpring);
  const auto zeroInLastCity = [](const inxwrite::BlockLayout& where) {
    return [&where](Bytes& b) {
      // The search starts at size - 2 to skip the '#' that closes the run, and so finds the one
      // that ends the record before. Two further on is the second character of the last record.
      Patch(b, where.cities, [](std::string& t) { t[t.rfind('#', t.size() - 2) + 2] = '\x80'; });
    };
  };
  // Damage to the block's own fields, or a block cut short, ends the search with 0 and no records.
  // Damage inside the city run costs only its last record, SPRINGFIELD; SPRINGDALE is then the
  // single candidate and is taken without a pick list, giving 1.
  const struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    int result;
    std::vector<std::string> messages;
    std::vector<std::string> names;
    const Bytes* file = nullptr;  // the writer's layout otherwise
  } cases[] = {
      {"length disagrees",
       [&](Bytes& b) { Patch(b, block.block, [](std::string& t) { StepField(t, 0); }); },
       0,
       {"Notify Ordwell for this index file error!"},
       {}},
      {"blank run not behind the cities",
       [&](Bytes& b) { Patch(b, block.block, [](std::string& t) { StepField(t, 3); }); },
       0,
       {"Blank Block - Notify Ordwell for this index file error!"},
       {}},
      {"county run not behind the blanks",
       [&](Bytes& b) { Patch(b, block.block, [](std::string& t) { StepField(t, 5); }); },
       0,
       {"County Block - Notify Ordwell for this index file error!"},
       {}},
      {"city run without its last '#'",
       [&](Bytes& b) { Patch(b, block.cities, [](std::string& t) { t.back() = ' '; }); },
       1,
       {"CITY - Notify Ordwell for this index file error!"},
       {"0!SPRINGDALE", "0!ORANGE HILLS"}},
      // The text byte 0x80 is stored as 0: the run ends there and the search goes on.
      {"a stored 0 inside the last city record",
       zeroInLastCity(block),
       1,
       {"CITY - Notify Ordwell for this index file error!"},
       {"0!SPRINGDALE", "0!ORANGE HILLS"}},
      {"a stored 0 inside the last city record, the runs inside the block's length",
       zeroInLastCity(holdingLayout.blocks.at(kSpring)),
       1,
       {"CITY - Notify Ordwell for this index file error!"},
       {"0!SPRINGDALE", "0!ORANGE HILLS"},
       &holding},
      {"block cut by the file's end",
       [&](Bytes& b) { b.resize(block.block.offset + block.block.length - 1); },
       0,
       {"Notify Ordwell for this index file error!"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes& file = c.file ? *c.file : sound;
    // Every case damages a fresh copy, so no change reaches the next case.
    Bytes damaged = file;
    c.damage(damaged);
    testhost::FreshDataRoot root;
    Host::RunProgram(theApp, {}, [&](Host& h) {
      OpenMaps maps(root, {damaged});
      const std::vector<CString> bases = {u"CA!0"};
      // The directory entry is the sound file's: the damage lies in the block it names.
      std::vector<CString> directory;
      OpenMaps soundMaps(root, {file}, "sound");
      h.Do([&] { CCityIndexLoader().Load(soundMaps.Files(), 1, bases, directory, u"SPRING"); });
      ASSERT_EQ(directory.size(), 1u);
      auto found = std::make_shared<Found>();
      found->typed = u"SPRING";
      // All but the result is captured by reference. That holds because TakeMessages lets the
      // search finish before these locals go out of scope.
      h.Do([&, found] {
        found->result =
            CCityIndex().FindCity(maps.Files(), 1, bases, directory, found->output, found->typed, found->regionFlag);
      });
      // The search waits in each message box, so the boxes must be closed before its result and
      // output are read.
      const std::vector<Shown> shown = TakeMessages(h);
      std::vector<std::string> texts;
      for (const Shown& s : shown) {
        EXPECT_EQ(s.title, CString(u"Error"));
        texts.emplace_back(s.text.GetString(), s.text.GetString() + s.text.GetLength());
      }
      EXPECT_EQ(texts, c.messages);
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(found->result, c.result);
      EXPECT_EQ(Names(found->output), c.names);
    });
  }
}

TEST(CityIndexDamage, MessageWithItsCaptionOnBothScreens) {
  inxwrite::Layout layout;
  Bytes damaged = Built(inxfixtures::threeMaps()[0], &layout);
  // Block 3 is SPRING and field 3 places its blank run, the same damage as the "Blank Block" case
  // above.
  Patch(damaged, layout.blocks.at(3).block, [](std::string& t) { StepField(t, 3); });
  for (const testhost::HostOptions shape : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    testhost::FreshDataRoot root;
    Host::RunProgram(
        theApp, {},
        [&](Host& h) {
          OpenMaps maps(root, {damaged});
          auto found = Find(h, maps, {u"CA!0"}, u"SPRING", u"SPRING");
          // Exactly one box must be up, since a single tap on OK has to bring the search to its
          // end before the result is read.
          ASSERT_EQ(h.ModalDepth(), 1u);
          EXPECT_EQ(h.Title(), CString(u"Error"));
          Shoot(h, "city-index-damaged-" + ShapeName(shape));
          h.Tap(h.ControlCentre(IDOK));
          EXPECT_EQ(found->result, 0);
        },
        shape);
  }
}

}  // namespace
