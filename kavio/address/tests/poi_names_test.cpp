// The names the point-of-interest dialogs offer: the sort by character code with the
// order of equal names checked against the exchange sort the file format was made for,
// and the candidates for a typed beginning.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

#include "address/poi_names.h"

using kavio::PoiCandidates;
using kavio::PoiListEntry;

namespace {

// The exchange sort as the format's dialogs run it: each later entry whose name is smaller
// is swapped into place i, equal names never; the raw places in the resulting order.
std::vector<std::size_t> ExchangeSortModel(const std::vector<CString>& raw) {
  std::vector<std::size_t> order(raw.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (std::size_t i = 0; i < order.size(); ++i)
    for (std::size_t j = i + 1; j < order.size(); ++j)
      if (kavio::PoiNamePart(raw[order[i]]) > kavio::PoiNamePart(raw[order[j]])) std::swap(order[i], order[j]);
  return order;
}

std::vector<CString> Entries(const std::vector<std::string>& names) {
  std::vector<CString> entries;
  for (std::size_t i = 0; i < names.size(); ++i)
    entries.push_back(PoiListEntry(static_cast<int>(i % 10), names[i] + "!" + std::to_string(i) + "!0"));
  return entries;
}

// The one-pass order of one name as list places.
std::vector<std::size_t> OnePassOrderOf(const std::vector<CString>& raw, std::u16string_view name) {
  const kavio::SortedPoiEntries sorted = kavio::SortPoiEntries(raw);
  std::vector<std::size_t> places;
  for (std::size_t k : kavio::ExchangeOrderOfName(sorted, name)) places.push_back(sorted.listPlaces[k]);
  return places;
}

// What the model leaves for one name, for comparison with the one-pass rule.
std::vector<std::size_t> ModelOrderOf(const std::vector<CString>& raw, std::u16string_view name) {
  std::vector<std::size_t> places;
  for (std::size_t i : ExchangeSortModel(raw))
    if (kavio::PoiNamePart(raw[i]) == name) places.push_back(i);
  return places;
}

TEST(PoiNames, EntriesCarryTheMapInFourCharactersAndTheNameAfter) {
  const CString entry = PoiListEntry(3, "CAF\xC9!12!7");
  EXPECT_EQ(entry, CString(u"   3CAF\u00C9!12!7"));
  EXPECT_EQ(kavio::PoiEntryMap(entry), 3);
  EXPECT_EQ(kavio::PoiNamePart(entry), u"CAF\u00C9");
  EXPECT_EQ(kavio::NarrowPoiText(entry.str().substr(4)), "CAF\xC9!12!7");
  EXPECT_EQ(kavio::PoiEntryMap(PoiListEntry(1234, "A")), 1234);
  EXPECT_EQ(kavio::PoiEntryMap(CString(u"  x1A")), -1);
}

// Byte codes compare unsigned: an accented capital sorts after every ASCII letter.
TEST(PoiNames, SortByCharacterCodeKeepsTheModelsSequenceOfNames) {
  const std::vector<CString> raw = Entries({"\xC9MBASSY", "zoo", "ZOO", "BANK", "BANK", "ATM", "\x7F"});
  const std::vector<CString> sorted = kavio::SortPoiEntries(raw).entries;
  const std::vector<std::size_t> model = ExchangeSortModel(raw);
  ASSERT_EQ(sorted.size(), model.size());
  for (std::size_t i = 0; i < sorted.size(); ++i)
    EXPECT_EQ(kavio::PoiNamePart(sorted[i]), kavio::PoiNamePart(raw[model[i]]));
  EXPECT_EQ(kavio::PoiNamePart(sorted.front()), u"ATM");
  EXPECT_EQ(kavio::PoiNamePart(sorted.back()), u"\u00C9MBASSY");
}

// Raw lists where the exchange sort leaves equal names out of their raw order.
TEST(PoiNames, EqualNamesTakeTheExchangeSortsOrder) {
  const struct {
    std::vector<std::string> raw;
    std::vector<std::size_t> order;  // of the entries named "B"
  } cases[] = {
      {{"B", "B", "A"}, {1, 0}}, {{"B", "B", "B", "A"}, {1, 2, 0}},   {{"B", "A", "B", "A"}, {2, 0}},
      {{"A", "B", "B"}, {1, 2}}, {{"B", "C", "B", "A", "A"}, {0, 2}}, {{"C", "B", "B", "A"}, {2, 1}},
  };
  for (const auto& c : cases) {
    const std::vector<CString> raw = Entries(c.raw);
    EXPECT_EQ(OnePassOrderOf(raw, u"B"), c.order);
    EXPECT_EQ(ModelOrderOf(raw, u"B"), c.order);
  }
  // The three of [2, 2, 1] sort third, second, first.
  const std::vector<CString> raw = Entries({"2", "2", "1"});
  EXPECT_EQ(ExchangeSortModel(raw), (std::vector<std::size_t>{2, 1, 0}));
}

TEST(PoiNames, OnePassOrderMatchesTheExchangeSortOnRandomLists) {
  std::mt19937 random(40);
  for (int round = 0; round < 1000; ++round) {
    std::uniform_int_distribution<int> length(0, 24), letter(0, 3);
    std::vector<std::string> names(static_cast<std::size_t>(length(random)));
    for (std::string& name : names) name = std::string(1, static_cast<char>('A' + letter(random)));
    const std::vector<CString> raw = Entries(names);
    const std::vector<std::size_t> model = ExchangeSortModel(raw);
    const std::vector<CString> sorted = kavio::SortPoiEntries(raw).entries;
    for (std::size_t i = 0; i < sorted.size(); ++i)
      ASSERT_EQ(kavio::PoiNamePart(sorted[i]), kavio::PoiNamePart(raw[model[i]])) << round;
    for (char16_t letter = u'A'; letter <= u'D'; ++letter) {
      const std::u16string wide(1, letter);
      ASSERT_EQ(OnePassOrderOf(raw, wide), ModelOrderOf(raw, wide)) << round;
    }
  }
}

std::vector<std::u16string> Candidates(std::u16string_view typed, const std::vector<std::string>& names) {
  const std::vector<CString> sorted = kavio::SortPoiEntries(Entries(names)).entries;
  std::vector<std::u16string> texts;
  for (const CString& c : PoiCandidates(typed, sorted)) texts.emplace_back(c.str());
  return texts;
}

TEST(PoiNames, CandidatesForTheTypedBeginning) {
  const std::vector<std::string> names = {"\xC9MBASSY", "EMBER", "Bank", "BANK", "BANKS", "BA", "Ember", "FUEL"};
  const struct {
    std::u16string typed;
    std::vector<std::u16string> candidates;
  } cases[] = {
      // Every name once, equal ones exactly equal: "Bank" and "BANK" differ in case.
      {u"", {u"BA", u"BANK", u"BANKS", u"Bank", u"EMBER", u"Ember", u"FUEL", u"\u00C9MBASSY"}},
      {u"EMB", {u"EMBER", u"\u00C9MBASSY"}},
      {u"BANK", {u"BANK", u"BANKS", u"Bank"}},  // "Bank" follows "BANKS", not "BANK"
      {u"Q", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Candidates(c.typed, names), c.candidates) << std::string(c.typed.begin(), c.typed.end());
}

TEST(PoiNames, AtMost96Candidates) {
  std::vector<std::string> names;
  for (int i = 0; i < 120; ++i) names.push_back("CAFE " + std::to_string(1000 + i));
  EXPECT_EQ(Candidates(u"", names).size(), 96u);
  EXPECT_EQ(Candidates(u"CAFE", names).size(), 96u);
  EXPECT_EQ(Candidates(u"CAFE 11", names).size(), 20u);
}

}  // namespace
