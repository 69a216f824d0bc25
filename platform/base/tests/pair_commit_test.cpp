// A process killed at any moment of a pair commit leaves, once the folder is recovered, both
// old files or both new ones, and nothing of the commit's own; also when the pair did not
// exist before, and when every sync waits as on a busy card.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>

#include "kill_harness.h"
#include "platform/pair_commit.h"
#include "slow_sync.h"
#include "temp_root.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kSeed = 20261214;
constexpr size_t kMapBytes = 256 * 1024;
constexpr size_t kIndexBytes = 40 * 1024;
constexpr auto kBusyCardSync = std::chrono::milliseconds(5);

std::string Content(size_t bytes, char version) { return std::string(bytes, version); }

bool Replace(const fs::path& map, const fs::path& index, char version) {
  platform::StreamingReplacement mapFile{map}, indexFile{index};
  return mapFile.Begin() && indexFile.Begin() && mapFile.Write(Content(kMapBytes, version)) &&
         indexFile.Write(Content(kIndexBytes, version)) && platform::CommitPair(mapFile, indexFile);
}

[[noreturn]] void CommitForever(const fs::path& map, const fs::path& index, const ReadyCall& ready) {
  ready();
  for (int i = 0;; ++i) Replace(map, index, i % 2 ? 'a' : 'b');
}

// The version both files hold, '-' for neither; nothing when they differ.
std::optional<char> PairVersion(const fs::path& map, const fs::path& index) {
  std::error_code error;
  if (!fs::exists(map, error) && !fs::exists(index, error)) return '-';
  for (const char version : {'a', 'b'})
    if (ReadFile(map) == Content(kMapBytes, version) && ReadFile(index) == Content(kIndexBytes, version))
      return version;
  return std::nullopt;
}

std::chrono::microseconds TimeOfOneCommit(const fs::path& map, const fs::path& index) {
  constexpr int kRounds = 5;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) Replace(map, index, 'c');
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) / kRounds;
}

TEST(PairCommit, AKillLeavesTheOldPairOrTheNewOneWhole) {
  TempDataRoot root;
  const fs::path folder = root.path() / "My Documents";
  const fs::path map = folder / "Uusi.TGX", index = folder / "Uusi.INX";
  const struct {
    const char* what;
    std::chrono::microseconds syncDelay;
    int kills;
  } cases[] = {{"natural timing", {}, 200}, {"busy card", kBusyCardSync, 100}};
  std::mt19937 random(kSeed);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetSyncDelay(c.syncDelay);
    std::uniform_int_distribution<long> delay(0, 2 * TimeOfOneCommit(map, index).count());
    for (int kill = 0; kill < c.kills; ++kill) {
      SCOPED_TRACE(kill);
      // Every fifth commit is a first download: no pair before it.
      if (kill % 5 == 0) {
        fs::remove(map);
        fs::remove(index);
      }
      ASSERT_NO_FATAL_FAILURE(KillAfterReady([&](const ReadyCall& ready) { CommitForever(map, index, ready); },
                                             std::chrono::microseconds(delay(random))));
      platform::RecoverPairCommits(folder);
      ASSERT_TRUE(PairVersion(map, index).has_value()) << ReadFile(map).size() << " and " << ReadFile(index).size();
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        ASSERT_TRUE(name == "Uusi.TGX" || name == "Uusi.INX" || platform::IsReplacementTemporary(name)) << name;
      }
    }
  }
  SetSyncDelay({});
}

// A commit that cannot rename its second file brings the first back as it was; with no
// pair before, neither file is left.
TEST(PairCommit, ASecondFileThatCannotTakeItsPlaceLeavesTheOldPair) {
  TempDataRoot root;
  const fs::path folder = root.path() / "My Documents";
  const fs::path map = folder / "Uusi.TGX", index = folder / "Uusi.INX";
  fs::create_directories(index);  // a folder in the second file's place
  ASSERT_FALSE(Replace(map, index, 'a'));
  EXPECT_FALSE(fs::exists(map));
  WriteFile(map, "old map");
  ASSERT_FALSE(Replace(map, index, 'a'));
  EXPECT_EQ(ReadFile(map), "old map");
  EXPECT_TRUE(fs::is_directory(index));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 2u);
}

}  // namespace
