// A keypad dialog that chooses from a list of names: the letter keys that continue a name,
// the forward key for a short enough list, and when the list opens at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "address/keypad_dlg.h"
#include "address/tests/keypad_typing.h"
#include "frame/kavio_app.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

// Runs a minimal keypad dialog in the test host and reads back which of its keys are enabled after
// typing. NameChooser passes its names to keyboard.UpdateForCandidates when the dialog opens and
// again after a change of the text, and keeps the returned value. The tests start DoModal through
// the host, tap on-screen keys and compare the controls' enabled state, so dialog, keyboard and
// name filter are checked together.
constexpr int kOpenLimit = 6;

// The smallest member of the family: it filters its names on every change of the text.
class NameChooser : public CKeypadDlg {
 public:
  NameChooser(std::vector<CString> names, int minimumLength, int fieldMode)
      : names_(std::move(names)), minimumLength_(minimumLength), fieldMode_(fieldMode) {}

  // Holds the result of the latest Filter call; it is public so that a test can read it while the
  // dialog is still open.
  BOOL opensAtOnce = FALSE;

 protected:
  BOOL OnInitDialog() override {
    CKeypadDlg::OnInitDialog();
    keyboard.page = COnScreenKeyboard::kLetterPage;
    keyboard.flags[COnScreenKeyboard::kFlagText] = 0;
    keyboard.flags[COnScreenKeyboard::kFlagBack] = 0;
    AttachKeyboard(u"City Name");
    // Sets the keys for the text as it stands at opening, once the page and flags are chosen and
    // the keyboard is attached.
    Filter();
    return FALSE;
  }

  void OnTextChanged() override {
    CKeypadDlg::OnTextChanged();
    Filter();
  }

 private:
  void Filter() {
    opensAtOnce =
        keyboard.UpdateForCandidates(names_, static_cast<int>(names_.size()), kOpenLimit, minimumLength_, fieldMode_);
  }

  std::vector<CString> names_;
  int minimumLength_;
  int fieldMode_;
};

std::string EnabledLetters(Host& h) {
  std::string letters;
  // Key 0 stands for A only on a letter page, so the typed texts of these cases are all capitals,
  // which keeps the capitals page in view.
  for (int key = 0; key < 26; ++key) {
    if (h.ControlEnabled(IDC_KEYPAD_KEY_FIRST + key)) letters += static_cast<char>('A' + key);
  }
  return letters;
}

// In mode 1, "1234BERG!7" gives the field BERG, so a typed B leaves only E enabled. With a minimum
// length of 2, the single typed A filters nothing and all 26 letters stay, although OULU does not
// begin with A.
TEST(KeypadCandidates, LetterKeysContinueTheNames) {
  const struct {
    const char* what;
    std::vector<CString> names;
    int fieldMode;
    int minimumLength;
    const char16_t* typed;
    const char* letters;
  } cases[] = {
      {"an E with acute accent continues a typed E", {u"\u00C9COLE"}, 3, 1, u"E", "C"},
      {"the ligature folds to E", {u"\u00C6BLE"}, 3, 1, u"E", "B"},
      {"an accented next letter enables its plain vowel", {u"M\u00C1LAGA", u"M\u00DCNCHEN"}, 3, 1, u"M", "AU"},
      {"an empty list disables every letter", {}, 3, 1, u"A", ""},
      {"below the minimum length every letter stays", {u"OULU"}, 3, 2, u"A", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"field from the fifth character; a short name gives nothing", {u"ABC", u"1234BERG!7", u"12"}, 1, 1, u"B", "E"},
      {"field before the bang", {u"KOSKELA!17100", u"KOLU!1", u"KO"}, 2, 1, u"KO", "LS"},
      {"names shorter than the text or ending after it", {u"AB", u"ABCD", u"ABC"}, 3, 1, u"ABC", "D"},
      {"lower-case names match upper-case keys", {u"niemi"}, 3, 1, u"NI", "E"},
  };
  for (const auto& c : cases) {
    testhost::FreshDataRoot root;
    NameChooser chooser(c.names, c.minimumLength, c.fieldMode);
    Host::RunProgram(theApp, {}, [&](Host& h) {
      h.Do([&chooser] { chooser.DoModal(); });
      keypad::TypeOnKeys(h, c.typed);
      EXPECT_EQ(h.ControlText(IDC_KEYPAD_EDIT), CString(c.typed)) << c.what;
      EXPECT_EQ(EnabledLetters(h), c.letters) << c.what;
      EXPECT_TRUE(h.ControlEnabled(IDC_KEYPAD_KEY_FIRST + 26)) << c.what << ": dash";
      EXPECT_TRUE(h.ControlEnabled(IDC_KEYPAD_KEY_FIRST + 27)) << c.what << ": space";
      EXPECT_TRUE(h.ControlEnabled(IDC_KEYPAD_KEY_FIRST + 28)) << c.what << ": delete";
    });
  }
}

// Each generated name starts with A, so tapping key 0 keeps the whole list and the count alone
// decides: 6 names open the list and 7 do not, 95 leave the forward key enabled and 96 disable it.
TEST(KeypadCandidates, ForwardKeyAndTheListOpeningAtOnce) {
  const struct {
    int count;
    bool forward;
    bool opensAtOnce;
  } cases[] = {{1, true, true}, {6, true, true}, {7, true, false}, {95, true, false}, {96, false, false}};
  for (const auto& c : cases) {
    std::vector<CString> names;
    for (int i = 0; i < c.count; ++i) {
      CString name;
      name.Format(u"A%03d", i);
      names.push_back(name);
    }
    testhost::FreshDataRoot root;
    NameChooser chooser(names, 1, 3);
    Host::RunProgram(theApp, {}, [&](Host& h) {
      h.Do([&chooser] { chooser.DoModal(); });
      EXPECT_FALSE(h.ControlEnabled(IDOK)) << c.count << ": nothing typed yet";
      keypad::TapKey(h, 0);
      EXPECT_EQ(h.ControlEnabled(IDOK), c.forward) << c.count;
      EXPECT_EQ(h.Query<BOOL>([&chooser] { return chooser.opensAtOnce; }) != FALSE, c.opensAtOnce) << c.count;
    });
  }
}

}  // namespace
