// The sorted name list of a keypad dialog and the candidates it offers for the typed text.
#include <gtest/gtest.h>

#include <vector>

#include "address/name_candidates.h"

namespace {

using kavio::MatchCandidates;
using kavio::NameField;

// Builds short name lists and checks three steps a keypad dialog relies on: sorting with exact
// repeats removed, picking the names that continue the typed text, and picking their places in the
// list instead of their texts. Matching skips a repeat by looking at the neighbouring name, so the
// order of the list affects what is offered.
std::vector<CString> Texts(std::initializer_list<const char16_t*> texts) { return {texts.begin(), texts.end()}; }

// Order follows the raw code units: MAKELA precedes its accented spelling because A is 0x41 and
// the accented letter 0xC4, and "espoo" comes last because small letters follow capitals. Only
// exact repeats collapse, so ESPOO and "espoo" both stay.
TEST(SortUnique, AscendingByCodeUnitsOneOfEachRun) {
  std::vector<CString> names =
      Texts({u"M\u00C4KEL\u00C4", u"ESPOO", u"espoo", u"MAKELA", u"ESPOO", u"", u"M\u00C4KEL\u00C4", u"ESPOO"});
  kavio::SortUnique(names);
  EXPECT_EQ(names, Texts({u"", u"ESPOO", u"MAKELA", u"M\u00C4KEL\u00C4", u"espoo"}));
}

// Candidates keep the spelling of the list even where the comparison folds case and accents. With
// kBeforeBang the returned text is the field alone, so the two LEHTOLA entries that differ only
// after the bang become one "LEHTOLA, X".
TEST(MatchCandidates, TypedBeginningsAgainstSortedNames) {
  const struct {
    const char* what;
    std::vector<CString> names;
    const char16_t* typed;
    NameField field;
    std::vector<CString> expected;
  } cases[] = {
      {"an empty text offers every name", Texts({u"A", u"B"}), u"", NameField::kWhole, Texts({u"A", u"B"})},
      {"case never matters", Texts({u"TURKU", u"Turku", u"turku", u"tuusula"}), u"TU", NameField::kWhole,
       Texts({u"TURKU", u"tuusula"})},
      {"U with diaeresis folds to U", Texts({u"Z\u00DCRICH", u"ZAGREB"}), u"ZURICH", NameField::kWhole,
       Texts({u"Z\u00DCRICH"})},
      {"lower-case accents fold after upper-casing", Texts({u"m\u00e4kel\u00e4"}), u"MA", NameField::kWhole,
       Texts({u"m\u00e4kel\u00e4"})},
      {"an accent typed matches only itself", Texts({u"MAKELA", u"M\u00C4KEL\u00C4"}), u"M\u00C4", NameField::kWhole,
       Texts({u"M\u00C4KEL\u00C4"})},
      {"a name equal to the one before ignoring case is skipped, matching or not",
       Texts({u"ESPOO", u"Espoo", u"espoo", u"ESPOON"}), u"ESPOO", NameField::kWhole, Texts({u"ESPOO", u"ESPOON"})},
      {"names shorter than the text", Texts({u"LEH", u"LEHTOLA"}), u"LEHT", NameField::kWhole, Texts({u"LEHTOLA"})},
      {"the field before the bang, repeats by field", Texts({u"LEHTOLA, X!1!5!0!7", u"LEHTOLA, X!1!5!0!9", u"LOHJA!2"}),
       u"L", NameField::kBeforeBang, Texts({u"LEHTOLA, X", u"LOHJA"})},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchCandidates(c.typed, c.names, c.field), c.expected) << c.what;
}

TEST(MatchCandidates, StopsAtNinetySix) {
  std::vector<CString> names;
  for (int i = 0; i < 100; ++i) {
    CString name;
    name.Format(u"K%03d", i);
    names.push_back(name);
  }
  // All 100 names match K, so the limit alone ends the list: places 0 to 95 are kept, and the last
  // of them is K095.
  const std::vector<CString> candidates = MatchCandidates(u"K", names, NameField::kWhole);
  ASSERT_EQ(candidates.size(), 96u);
  EXPECT_EQ(candidates.back(), CString(u"K095"));
}

// Places in the list, so that a dialog can keep something beside each name: kept repeats
// give every equal name its own place.
TEST(MatchCandidateIndices, EqualNamesKeptOrSkipped) {
  const std::vector<CString> names =
      Texts({u"Smith, Joan", u"Smith, John", u"Smith, John", u"Smithers", u"smith, john"});
  // With kSkip, place 2 goes because it equals place 1, yet place 4 stays although it also equals
  // place 1 ignoring case: "Smithers" stands between them, and only the name directly before is
  // compared.
  const struct {
    kavio::Repeats repeats;
    const char16_t* typed;
    std::vector<size_t> expected;
  } cases[] = {
      {kavio::Repeats::kKeep, u"SMITH, JOH", {1, 2, 4}},
      {kavio::Repeats::kSkip, u"SMITH, JOH", {1, 4}},
      {kavio::Repeats::kKeep, u"", {0, 1, 2, 3, 4}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kavio::MatchCandidateIndices(c.typed, names, NameField::kWhole, c.repeats), c.expected)
        << CString(c.typed).ToUtf8();
}

}  // namespace
