// The letter-key filter as it runs on each key press: which letters continue a name list
// after the typed text. Lists of 96 names (one pick list) and 30,000 (a large country's
// cities), Latin-1 city-like names with accents, in mixed case, read whole or, as the postal
// lists are, from the fifth character up to the '!'. The typed text is the folded start of a
// name in the middle of the list, 0 to 4 characters long. Time is per key press.
//
// Counter: allocations (heap allocations per key press; the filter should make none).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "address/letter_candidates.h"

namespace {
int64_t gAllocations = 0;
}  // namespace

extern "C" void* __libc_malloc(size_t);
extern "C" void* malloc(size_t size) {
  ++gAllocations;
  return __libc_malloc(size);
}

namespace {

// Syllables in Latin-1, accented vowels among them, so that folding is exercised on the
// typed part and on the letter after it.
const char16_t* const kSyllables[] = {u"ka",       u"la",      u"m\u00e4",  u"nie",     u"ran",     u"t\u00f6",
                                      u"s\u00e9",  u"vil",     u"br\u00fc", u"\u00e5s", u"go",      u"mar",
                                      u"\u00e9ta", u"lin",     u"do",       u"ber",     u"\u00f8r", u"chi",
                                      u"pu",       u"z\u00e1", u"en",       u"ro",      u"\u00edn", u"hal"};
constexpr int kSyllableCount = sizeof kSyllables / sizeof kSyllables[0];

// A fixed generator, so that every run filters the same lists.
struct Lcg {
  uint32_t state = 12345;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

std::u16string CityName(Lcg& random) {
  std::u16string name;
  const int syllables = 2 + static_cast<int>(random.Next() % 3);
  for (int i = 0; i < syllables; ++i) name += kSyllables[random.Next() % kSyllableCount];
  if (random.Next() % 8 == 0) name += random.Next() % 2 ? u" " : u"-";
  if (random.Next() % 8 == 0) name += kSyllables[random.Next() % kSyllableCount];
  name[0] = UpperCase(name[0]);
  return name;
}

// Whole names, or postal lines "NNNNName!" read from the fifth character.
std::vector<CString> NameList(int count, kavio::NameField field) {
  Lcg random;
  std::vector<CString> names;
  names.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::u16string name = CityName(random);
    if (field == kavio::NameField::kFromFifth) {
      const std::string code = std::to_string(10000 + random.Next() % 9000).substr(0, 4);
      name = std::u16string(code.begin(), code.end()) + name + u"!";
    }
    names.emplace_back(std::move(name));
  }
  return names;
}

std::u16string TypedText(const std::vector<CString>& names, int length, kavio::NameField field) {
  const std::u16string& name = names[names.size() / 2].str();
  const size_t start = field == kavio::NameField::kFromFifth ? 4 : 0;
  std::u16string typed;
  for (int i = 0; i < length; ++i) typed += kavio::FoldAccent(UpperCase(name[start + static_cast<size_t>(i)]));
  return typed;
}

void BM_LettersContinuing(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int typedLength = static_cast<int>(state.range(1));
  const auto field = static_cast<kavio::NameField>(state.range(2));
  const std::vector<CString> names = NameList(count, field);
  const std::u16string typed = TypedText(names, typedLength, field);
  const int64_t allocationsBefore = gAllocations;
  for (auto _ : state) benchmark::DoNotOptimize(kavio::LettersContinuing(typed, names, field));
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(gAllocations - allocationsBefore), benchmark::Counter::kAvgIterations);
}

void KeyFilterArgs(benchmark::internal::Benchmark* b) {
  for (int field : {3, 1})
    for (int count : {96, 30000})
      for (int typed = 0; typed <= 4; ++typed) b->Args({count, typed, field});
  b->ArgNames({"names", "typed", "field"})->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_LettersContinuing)->Apply(KeyFilterArgs);

}  // namespace
