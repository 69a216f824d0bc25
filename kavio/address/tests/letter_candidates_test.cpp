// Which letter keys continue a list of names after the typed text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "address/letter_candidates.h"

namespace {

using kavio::NameField;

// The enabled letters as a string, "CE" for C and E, so a failure reads at a glance.
std::string Letters(const std::bitset<kavio::kLetterCount>& bits) {
  // Bit 0 is A and bit 25 is Z. The string comes out in alphabetical order whatever the order of
  // the names, so the expected texts must be written in that order too.
  std::string text;
  for (int i = 0; i < kavio::kLetterCount; ++i)
    if (bits.test(static_cast<size_t>(i))) text += static_cast<char>('A' + i);
  return text;
}

// A name contributes the letter that stands right after the typed text in its field. For
// "1710LEHTOLA!17100" with LEH typed, mode 1 cuts the field to LEHTOLA and the letter at index 3
// is T; KOSKELA does not begin with LEH and adds nothing. Folding applies to the names and not to
// the typed text, which is why a typed "e" finds nothing in ESPOO.
TEST(LettersContinuing, NameListsAgainstTypedText) {
  // The field decides what counts as the name: with RANTA typed, "RANTA!LA" has nothing left
  // before the bang in mode 2, and in mode 3 the next character is the bang itself, which is no
  // letter.
  struct Case {
    const char* what;
    std::vector<const char16_t*> names;
    const char16_t* typed;
    NameField field;
    const char* letters;
  } cases[] = {
      {"accented first letter folds to its vowel", {u"\u00C9COLE", u"ESPOO"}, u"E", NameField::kWhole, "CS"},
      {"the ligature folds to E", {u"\u00C6BELTOFT"}, u"E", NameField::kWhole, "B"},
      {"an accented next letter enables its vowel", {u"MALM\u00D6", u"MAL\u00C5"}, u"MALM", NameField::kWhole, "O"},
      {"Y acute and micro fold to U", {u"\u00DDR", u"\u00B5S", u"A\u00FD"}, u"", NameField::kWhole, "AU"},
      {"lower-case names are upper-cased", {u"turku", u"\u00e9vora", u"oulu\u00e4"}, u"", NameField::kWhole, "EOT"},
      {"lower case continues after the typed text", {u"oulu\u00e4", u"tampere"}, u"OULU", NameField::kWhole, "A"},
      {"an empty list enables nothing", {}, u"", NameField::kWhole, ""},
      {"space, hyphen and digits enable nothing", {u"SAN JOSE", u"SAN-REMO", u"SAN7"}, u"SAN", NameField::kWhole, ""},
      {"a name ending right after the text", {u"ESPOO", u"ESPOOX"}, u"ESPOO", NameField::kWhole, "X"},
      {"names shorter than the typed text", {u"ES", u"E", u""}, u"ESPOO", NameField::kWhole, ""},
      {"mode 1 skips the first four characters",
       {u"1710LEHTOLA!17100", u"9000KOSKELA"},
       u"LEH",
       NameField::kFromFifth,
       "T"},
      {"mode 1 names of four or fewer characters", {u"1710", u"171", u"", u"ABCDE"}, u"", NameField::kFromFifth, "E"},
      {"mode 1 field ending at the bang", {u"1710NIEMI!X", u"1710NIEMINEN!"}, u"NIEMI", NameField::kFromFifth, "N"},
      {"mode 1 field shorter than the typed text", {u"1710NI!EMI", u"1710N"}, u"NIE", NameField::kFromFifth, ""},
      {"mode 2 stops at the bang", {u"RANTA!LA", u"RANTALA!"}, u"RANTA", NameField::kBeforeBang, "L"},
      {"mode 2 keeps a name without a bang", {u"LAHTI"}, u"LAH", NameField::kBeforeBang, "T"},
      {"mode 3 reads past the bang", {u"RANTA!LA", u"RANTA"}, u"RANTA", NameField::kWhole, ""},
      {"mode 3 bang then letter", {u"A!B"}, u"A!", NameField::kWhole, "B"},
      {"the typed text is compared as typed", {u"ESPOO"}, u"e", NameField::kWhole, ""},
  };
  for (const Case& c : cases) {
    std::vector<CString> names;
    // The table keeps plain literals, and they become CString here because LettersContinuing takes
    // a list of those.
    for (const char16_t* name : c.names) names.emplace_back(name);
    EXPECT_EQ(Letters(kavio::LettersContinuing(c.typed, names, c.field)), c.letters) << c.what;
  }
}

}  // namespace
