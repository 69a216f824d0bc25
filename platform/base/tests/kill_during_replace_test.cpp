// A process killed at any moment of a whole-file replacement leaves the old file or the new
// one, never a mix, and no temporary that a device search would list. A child replaces one
// file in a loop, alternating two versions; the test kills it after delays spread over the
// time one replacement takes, many times, with a fixed seed.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

#include "kill_harness.h"
#include "platform/file.h"
#include "platform/replace_file.h"
#include "temp_root.h"

namespace {

constexpr int kKills = 150;
constexpr size_t kFileBytes = 1 << 20;
constexpr unsigned kSeed = 20261213;

std::string Version(char fill) { return std::string(kFileBytes, fill); }

[[noreturn]] void ReplaceForever(const std::filesystem::path& file, const ReadyCall& ready) {
  const std::string versions[] = {Version('a'), Version('b')};
  platform::ReplaceFile(file, versions[0]);
  ready();
  for (int i = 1;; ++i) platform::ReplaceFile(file, versions[i % 2]);
}

// The time of one replacement on this disk, so that the kills fall inside replacements.
std::chrono::microseconds TimeOfOneReplacement(const std::filesystem::path& file) {
  const std::string content = Version('c');
  const auto start = std::chrono::steady_clock::now();
  constexpr int kRounds = 5;
  for (int i = 0; i < kRounds; ++i) platform::ReplaceFile(file, content);
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) / kRounds;
}

std::vector<std::string> ListedNames(const char16_t* pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATA data;
  HANDLE h = FindFirstFile(pattern, &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.push_back(CString(data.cFileName).ToUtf8());
  while (FindNextFile(h, &data));
  FindClose(h);
  return names;
}

TEST(KillDuringReplace, LeavesOneWholeVersionAndListsNoTemporary) {
  TempDataRoot root;
  const std::filesystem::path file = root.path() / "My Documents" / "Kavio.wpb";
  const auto oneReplacement = TimeOfOneReplacement(file);
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<long> delay(0, 2 * oneReplacement.count());
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    ASSERT_NO_FATAL_FAILURE(KillAfterReady([&](const ReadyCall& ready) { ReplaceForever(file, ready); },
                                           std::chrono::microseconds(delay(random))));

    const std::string content = ReadFile(file);
    ASSERT_TRUE(content == Version('a') || content == Version('b')) << content.size() << " bytes";
    EXPECT_EQ(ListedNames(u"\\My Documents\\*"), std::vector<std::string>{"Kavio.wpb"});
  }
  // The next replacement clears what the kills left behind.
  ASSERT_TRUE(platform::ReplaceFile(file, Version('d')));
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(file.parent_path())) ++files;
  EXPECT_EQ(files, 1u);
}

}  // namespace
