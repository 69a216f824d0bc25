// The street picker over a map's street directory, in the running program: folded letters
// find accented names, the list opens at once for a short list, its extra soft key goes back
// to typing, a chosen row hands back the street and the map's string, Cancel cancels.
#include <gtest/gtest.h>

#include <string>

#include <filesystem>
#include <fstream>
#include <memory>

#include "address/street_picker_dlg.h"
#include "address/tests/index_test_files.h"
#include "address/tests/keypad_typing.h"
#include "frame/kavio_app.h"
#include "resources/resource.h"
#include "testhost/host.h"

using testhost::Host;
using namespace index_files;

namespace {

// The pieces of the built file must not overlap: the block at 400 has 115 bytes of text and nine
// 3-byte offsets, so it ends at 542, and each record from 700 on must fit in 40 bytes with its
// terminator.
constexpr std::size_t kTableAt = 200, kDirectoryAt = 300, kBlockAt = 400, kRecordsAt = 700, kRecordSpan = 40;

// Low byte first: 700, which is 0x2BC, becomes BC 02 00. The top byte is not masked, so the value
// must stay below 2^24.
std::string Offset3(std::size_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value >> 16)};
}

// One map of area FIN whose street table names one block, 'M': two names with an accented
// second letter (sub-block 0) and seven plain MA... names (sub-block 4).
std::string StreetFile() {
  const std::vector<std::string> accented{"M\xC4NTYKATU", "M\xC4NTYTIE"};
  const std::vector<std::string> plain{"MAALI", "MAJAKKA", "MALMI", "MANSIKKA", "MARJA", "MATTI", "MAUNU"};
  std::string bytes(kRecordsAt + kRecordSpan * 10, static_cast<char>(' ' + 0x80));
  // Replaces as many bytes as the plain text has, so the fixed offsets hold only while Stored
  // keeps the length.
  const auto stored = [&](std::size_t at, const std::string& text) { bytes.replace(at, text.size(), Stored(text)); };
  stored(0, Block("!1.00!@!FIN!!" + X(100) + "!" + X(100) + "!" + X(100) + "!" + X(100) + "!" + X(kTableAt) + "!"));
  stored(kTableAt, Block("!1!0!FIN!" + X(kDirectoryAt) + "!"));
  std::string sub0, sub4;
  std::size_t at = kRecordsAt;
  for (const auto* names : {&accented, &plain})
    for (const std::string& name : *names) {
      (names == &accented ? sub0 : sub4) += Offset3(at);
      // `at` keeps counting across both lists, so the accented names get 0 and 1 and the plain
      // ones 12 to 18; the number later shows which record was picked.
      const std::size_t n = (names == &accented ? 0 : 10) + (at - kRecordsAt) / kRecordSpan;
      std::string record = name + "!1000!1!" + std::to_string(n) + "#1!0!0" + '\0';
      // The terminator is already in place, so the padding to 40 bytes lies behind the record
      // text.
      record.resize(kRecordSpan, ' ');
      bytes.replace(at, kRecordSpan, record);
      at += kRecordSpan;
    }
  const std::size_t textSize = 3 + 28 * 4;
  std::string text = "77#";
  // Entry i is where sub-block i starts: 515 for the first, 521 for entries 1 to 4, 542 for the
  // rest. Sub-block 0 thus holds 6 bytes, sub-block 4 holds 21, and those between are empty.
  for (int i = 0; i < 28; ++i)
    text += X(kBlockAt + textSize + (i == 0 ? 0 : i <= 4 ? sub0.size() : sub0.size() + sub4.size())) + "!";
  stored(kDirectoryAt, "77!" + X(kBlockAt) + "!" + std::to_string(textSize + sub0.size() + sub4.size()) + "#");
  stored(kBlockAt, text);
  bytes.replace(kBlockAt + textSize, sub0.size() + sub4.size(), sub0 + sub4);
  return bytes;
}

struct Picked {
  // Stays -100 until DoModal returns, so an open picker cannot be taken for an answered one.
  INT_PTR answer = -100;
  CString result;
  CString typed;
  std::vector<CString> mapStrings{u"FIN!0"};
};

// Returns while the dialog is still open, so the closure shares ownership of the results and fills
// in the answer when the picker closes. The file is captured by reference and must outlive the
// dialog.
std::shared_ptr<Picked> OpenPicker(Host& h, CFile& file) {
  auto picked = std::make_shared<Picked>();
  h.Do([&file, picked] {
    int32_t house = 0;
    CStreetPickerDlg dlg(AfxGetMainWnd(), &file, 1, picked->mapStrings, picked->typed, picked->result, &house);
    picked->answer = dlg.DoModal();
  });
  return picked;
}

// Takes capitals A to Z only, as the key number is the distance from 'A': 'M' taps key 12.
void Type(Host& h, const char* letters) {
  for (const char* c = letters; *c; ++c) keypad::TapKey(h, *c - 'A');
}

std::vector<CString> Rows(Host& h) {
  std::vector<CString> rows;
  for (const Host::ListRow& row : h.List(IDC_PICK_LIST).rows) rows.push_back(row.text);
  return rows;
}

void Shoot(Host& h, const std::string& name) {
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + name + ".png"));
}

class StreetPickerTest : public ::testing::TestWithParam<testhost::HostOptions> {};

TEST_P(StreetPickerTest, FoldedLettersListTypingAgainAndChoice) {
  testhost::FreshDataRoot root;
  const std::string bytes = StreetFile();
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the program opens the file.
  std::ofstream(root.Host("s0.inx"), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const std::string shape = std::to_string(GetParam().width) + "x" + std::to_string(GetParam().height);
  Host::RunProgram(
      theApp, {},
      [&](Host& h) {
        CFile file;
        ASSERT_TRUE(file.Open(u"\\s0.inx", CFile::modeRead | CFile::typeBinary));
        auto picked = OpenPicker(h, file);
        ASSERT_EQ(h.ModalDepth(), 1u);
        Type(h, "MA");
        EXPECT_EQ(h.ModalDepth(), 1u) << "nine names do not open the list";
        // After MA the nine names go on with A, J, L, N, R, T or U, so B is off and N is on.
        EXPECT_FALSE(h.ControlEnabled(IDC_KEYPAD_KEY_FIRST + ('B' - 'A')));
        EXPECT_TRUE(h.ControlEnabled(IDC_KEYPAD_KEY_FIRST + ('N' - 'A')));
        Shoot(h, "street_picker_" + shape);
        Type(h, "N");
        ASSERT_EQ(h.ModalDepth(), 2u) << "three names open the list at once";
        EXPECT_EQ(Rows(h), (std::vector<CString>{u"MANSIKKA", u"M\u00C4NTYKATU", u"M\u00C4NTYTIE"}));
        Shoot(h, "street_picker_list_" + shape);
        h.Tap(h.ControlCentre(IDC_PICK_EXTRA));
        ASSERT_EQ(h.ModalDepth(), 1u) << "the extra soft key goes back to typing";
        // The typed MAN survives the return from the list, so T makes it MANT, which drops
        // MANSIKKA.
        Type(h, "T");
        ASSERT_EQ(h.ModalDepth(), 2u);
        EXPECT_EQ(Rows(h), (std::vector<CString>{u"M\u00C4NTYKATU", u"M\u00C4NTYTIE"}));
        h.Tap(h.List(IDC_PICK_LIST).rows.at(1).rect.CenterPoint());
        h.Tap(h.ControlCentre(IDOK));
        EXPECT_EQ(h.ModalDepth(), 0u);
        EXPECT_EQ(picked->answer, IDOK);
        EXPECT_EQ(picked->result, CString(u"Y!!M\u00C4NTYTIE"));
        EXPECT_EQ(picked->typed, CString(u"MANT"));
        // The second accented record starts at 740, so its number is (740 - 700) / 40 = 1. What
        // follows the name in the record has replaced the initial FIN!0.
        EXPECT_EQ(picked->mapStrings.at(0), CString(u"1000!1!1#1!0!0"));

        auto cancelled = OpenPicker(h, file);
        Type(h, "MAN");
        ASSERT_EQ(h.ModalDepth(), 2u);
        h.Tap(h.ControlCentre(IDCANCEL));
        EXPECT_EQ(h.ModalDepth(), 0u) << "Cancel in the list cancels the picker";
        EXPECT_EQ(cancelled->answer, IDCANCEL);
        EXPECT_TRUE(cancelled->result.IsEmpty());
      },
      GetParam());
}

INSTANTIATE_TEST_SUITE_P(Shapes, StreetPickerTest,
                         ::testing::Values(testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}),
                         [](const ::testing::TestParamInfo<testhost::HostOptions>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
