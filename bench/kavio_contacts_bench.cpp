// The contact name dialog's data path over a folder of 5,000 cards, one "*.vcf" file each:
// opening it (the folder listed and every card read, the names sorted with their contacts
// beside them, the first candidates and the letter keys for the empty text), the same
// without the folder (names sorted and matched only), and one key press (the candidates and
// the letter keys for a typed beginning of 1 to 3 letters). Names are generated from
// syllables, so that some are equal; a third of the cards hold a work address and a stored
// position too. Time is per opening or per key press.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "address/contact_names.h"
#include "address/letter_candidates.h"
#include "address/name_candidates.h"
#include "platform/contact_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCards = 5000;

const char* const kSyllables[] = {"ka", "la", "mi", "nen", "ran", "to",  "se",  "vil", "kos", "ki",
                                  "vi", "ta", "he", "lin", "ko",  "ber", "nie", "mi",  "pu",  "sa"};
constexpr uint32_t kSyllableCount = sizeof kSyllables / sizeof kSyllables[0];

// A fixed generator, so that every run reads the same folder.
struct Lcg {
  uint32_t state = 12345;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

std::string Word(Lcg& random, int syllables) {
  std::string word;
  for (int i = 0; i < syllables; ++i) word += kSyllables[random.Next() % kSyllableCount];
  word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word;
}

std::string CardText(Lcg& random, int n) {
  const std::string last = Word(random, 2 + static_cast<int>(random.Next() % 2)), first = Word(random, 2);
  std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bench-" + std::to_string(n) + "\r\nFN:" + last + "\\, " +
                     first + "\r\nN:" + last + ";" + first + ";;;\r\nADR;TYPE=home:;;" + Word(random, 3) + "katu " +
                     std::to_string(n % 90 + 1) + ";" + Word(random, 2) + ";;" + std::to_string(10000 + n) + ";FI\r\n";
  if (n % 3 == 0)
    card += "ADR;TYPE=work:;;" + Word(random, 3) + "tie 5;" + Word(random, 2) + ";;00100;FI\r\n" +
            "X-KAVIO-POSITION:W45400000\\,19100000\\;H45484900\\,19014177\r\n";
  return card + "END:VCARD\r\n";
}

// The folder, written once for the whole run and removed at its end.
class BenchFolder {
 public:
  BenchFolder() : path_(fs::temp_directory_path() / ("kavio_contacts_bench_" + std::to_string(getpid()))) {
    fs::create_directories(path_);
    Lcg random;
    for (int n = 0; n < kCards; ++n)
      std::ofstream(path_ / ("card" + std::to_string(n) + ".vcf"), std::ios::binary) << CardText(random, n);
  }
  ~BenchFolder() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

const BenchFolder& Folder() {
  static const BenchFolder folder;
  return folder;
}

size_t FirstCandidates(const kavio::ContactNames& list, std::u16string_view typed) {
  const std::vector<size_t> candidates =
      kavio::MatchCandidateIndices(typed, list.names, kavio::NameField::kWhole, kavio::Repeats::kKeep);
  const auto letters = kavio::LettersContinuing(typed, list.names, kavio::NameField::kWhole);
  return candidates.size() + letters.count();
}

void BM_OpenContactDialog(benchmark::State& state) {
  const fs::path& path = Folder().Path();
  for (auto _ : state) {
    platform::ContactFolder folder(path);
    if (!folder.Open()) state.SkipWithError("folder not read");
    const kavio::ContactNames list = kavio::SortContactNames(folder.Contacts());
    benchmark::DoNotOptimize(FirstCandidates(list, u""));
  }
}
BENCHMARK(BM_OpenContactDialog)->Unit(benchmark::kMillisecond);

void BM_SortAndFirstCandidates(benchmark::State& state) {
  platform::ContactFolder folder(Folder().Path());
  folder.Open();
  for (auto _ : state) {
    const kavio::ContactNames list = kavio::SortContactNames(folder.Contacts());
    benchmark::DoNotOptimize(FirstCandidates(list, u""));
  }
}
BENCHMARK(BM_SortAndFirstCandidates)->Unit(benchmark::kMillisecond);

// The typed text is the beginning of the name in the middle of the list.
void BM_KeyPress(benchmark::State& state) {
  platform::ContactFolder folder(Folder().Path());
  folder.Open();
  const kavio::ContactNames list = kavio::SortContactNames(folder.Contacts());
  const CString& middle = list.names[list.names.size() / 2];
  const std::u16string typed = middle.str().substr(0, static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(FirstCandidates(list, typed));
}
BENCHMARK(BM_KeyPress)->DenseRange(1, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
