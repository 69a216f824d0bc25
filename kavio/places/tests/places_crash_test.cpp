// The user's place files survive a kill at any moment of a save and a save that cannot be
// written. A child saves one file in a loop through the program's own calls, alternating
// between two versions; the test kills it after delays spread over the time one save takes,
// many times with a fixed seed. The expected bytes come from the independent writer of the
// formats, so a save that writes something else fails as a torn one does.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "frame/tests/fake_message_box.h"
#include "kill_harness.h"
#include "places/home_file.h"
#include "places/recent_destinations_file.h"
#include "places/trip_file.h"
#include "places/user_files.h"
#include "places/waypoint_book.h"
#include "places_files.h"
#include "platform/file.h"
#include "temp_root.h"

namespace {

constexpr unsigned kSeed = 20261213;
// Each check of a large file (20,000 favorites, 100,000 trip points) reads and parses it
// whole, so those are killed less often than the small ones.
constexpr int kKillsOfASmallFile = 60;
constexpr int kKillsOfALargeFile = 24;
constexpr size_t kBookFavorites = 20000;
constexpr size_t kOldBookFavorites = 5000;
constexpr size_t kTripPoints = 100000;
constexpr size_t kChangedFavorite = kBookFavorites / 2;
constexpr int kReplaceMode = 6;
constexpr int kTimingRounds = 3;
// Far above the trip of the test (about 3 MB).
constexpr size_t kTripReadBound = 16u << 20;

using Favorites = std::vector<placesfiles::Favorite>;

CString DevicePath(const char16_t* name) { return CString(kavio::kMyDocumentsFolder) + name; }

std::filesystem::path HostPath(const TempDataRoot& root, const char16_t* name) {
  return root.path() / "My Documents" / CString(name).ToUtf8();
}

std::string FavoriteName(size_t i) {
  std::string digits = std::to_string(i);
  return "PLACE " + std::string(5 - digits.size(), '0') + digits;
}

Favorites ManyFavorites(size_t count) {
  Favorites favorites;
  for (size_t i = 0; i < count; ++i)
    favorites.push_back({FavoriteName(i), static_cast<int64_t>(i) * 3, -static_cast<int64_t>(i) * 5});
  return favorites;
}

std::vector<BinPoint> TripPoints(int32_t start) {
  std::vector<BinPoint> points;
  for (size_t i = 0; i < kTripPoints; ++i)
    points.push_back({start - static_cast<int32_t>(i) * 7, start + static_cast<int32_t>(i) * 3});
  return points;
}

std::vector<placesfiles::TripPoint> WriterPoints(const std::vector<BinPoint>& points) {
  std::vector<placesfiles::TripPoint> out;
  for (const BinPoint& p : points) out.push_back({p.y, p.x});
  return out;
}

// A destination text of a whole slot, told apart by its number.
std::string Destination(int i) {
  const std::string rest = "!LEHTOLA!FINLAND!" + std::to_string(9320675 + i) + ", -33740845";
  return "STREET " + std::to_string(i) +
         std::string(kavio::kRecentTextMaxBytes - rest.size() - 7 - std::to_string(i).size(), 'X') + rest;
}

// One of the user's files: its two versions, a save of either through the program's calls,
// and what a load of it must find.
struct SavedFile {
  const char16_t* name;
  std::string versions[2];
  std::function<void(int)> save;
  std::function<size_t()> load;  // the number of favorites, destinations or points read
  size_t loaded;
  int kills;
};

std::function<size_t()> BookLoader(const char16_t* name) {
  return [name] {
    std::vector<std::string> entries;
    return CWaypointBook(DevicePath(name), entries).Load() == BookLoad::kRead ? entries.size() : 0;
  };
}

// A save of one favorite's new point into a book of 20,000, as the favorite save does it.
SavedFile BookFile() {
  const int64_t changed[2][2] = {{1, 1}, {2, 2}};
  SavedFile file{u"Kavio.wpb", {}, {}, BookLoader(u"Kavio.wpb"), kBookFavorites, kKillsOfALargeFile};
  for (int v = 0; v < 2; ++v) {
    Favorites version = ManyFavorites(kBookFavorites);
    version[kChangedFavorite].y = changed[v][0];
    version[kChangedFavorite].x = changed[v][1];
    file.versions[v] = placesfiles::Book(version);
  }
  file.save = [changed](int v) {
    std::vector<std::string> entries;
    CWaypointBook saver(DevicePath(u"Kavio.wpb"), entries);
    if (saver.Load() != BookLoad::kRead) return;
    const CString name(CString::FromUtf8(FavoriteName(kChangedFavorite)));
    int index = 0;
    saver.FindName(name, index);
    saver.Write(kReplaceMode, index,
                kavio::WaypointEntryText(kavio::BookNameBytes(name), changed[v][0], changed[v][1]));
  };
  return file;
}

// Eleven destinations of a whole slot each; recording the second moves it to the front.
SavedFile RecentFile() {
  std::vector<std::string> recent;
  for (int i = 0; i < static_cast<int>(kavio::kRecentDestinationSlots); ++i) recent.push_back(Destination(i));
  std::vector<std::string> swapped = recent;
  std::swap(swapped[0], swapped[1]);
  const CString path = DevicePath(u"Recent.Dst");
  const auto read = [path] {
    return kavio::ParseRecentDestinations(kavio::ReadUserFile(path, kavio::kRecentFileMaxBytes).bytes);
  };
  return {u"Recent.Dst",
          {placesfiles::RecentDestinations(recent), placesfiles::RecentDestinations(swapped)},
          [path, read, first = recent[0], second = recent[1]](int v) {
            std::optional<kavio::RecentDestinations> texts = read();
            if (texts && kavio::RecordRecentDestination(*texts, v == 0 ? first : second))
              kavio::ReplaceUserFile(path, kavio::SerializeRecentDestinations(*texts));
          },
          [read] {
            const auto texts = read();
            return texts ? texts->size() : 0;
          },
          kavio::kRecentDestinationSlots,
          kKillsOfASmallFile};
}

SavedFile HomeFile() {
  const double homes[2][2] = {{12.5, -45.25}, {60.25, 24.875}};
  return {u"Kavio.home",
          {placesfiles::Home(homes[0][0], homes[0][1]), placesfiles::Home(homes[1][0], homes[1][1])},
          [homes](int v) {
            kavio::ReplaceUserFile(DevicePath(u"Kavio.home"), kavio::FormatHomeText(homes[v][0], homes[v][1]));
          },
          [] {
            const auto bytes = kavio::ReadUserFilePrefix(DevicePath(u"Kavio.home"), kavio::kHomeReadBytes);
            return static_cast<size_t>(kavio::ReadHomeText(bytes.bytes).has_value());
          },
          1,
          kKillsOfASmallFile};
}

SavedFile TripFile() {
  const std::vector<BinPoint> trips[2] = {TripPoints(1000), TripPoints(-2000)};
  // Formatted once: a kill while the points are formatted in memory tells nothing.
  std::vector<std::string> bytes = {kavio::TripFileBytes(trips[0]), kavio::TripFileBytes(trips[1])};
  return {u"Long.trp",
          {placesfiles::Trip(WriterPoints(trips[0])), placesfiles::Trip(WriterPoints(trips[1]))},
          [bytes](int v) { kavio::ReplaceUserFile(DevicePath(u"Long.trp"), bytes[static_cast<size_t>(v)]); },
          [] {
            const auto file = kavio::ReadUserFile(DevicePath(u"Long.trp"), kTripReadBound);
            return kavio::ReadTripFileBytes(file.bytes).size();
          },
          kTripPoints,
          kKillsOfALargeFile};
}

// An old book written, then converted by a load.
SavedFile OldBookFile() {
  const Favorites old = ManyFavorites(kOldBookFavorites);
  const std::string oldBytes = placesfiles::Book(old, true);
  return {u"Old.wpb",
          {oldBytes, placesfiles::Book(old)},
          [oldBytes, load = BookLoader(u"Old.wpb")](int v) {
            if (v == 0)
              kavio::ReplaceUserFile(DevicePath(u"Old.wpb"), oldBytes);
            else
              load();
          },
          BookLoader(u"Old.wpb"),
          kOldBookFavorites,
          kKillsOfALargeFile};
}

std::vector<SavedFile> UserFiles() { return {BookFile(), RecentFile(), HomeFile(), TripFile(), OldBookFile()}; }

// The whole file in one read (the stream copy of the shared helper is slow on the 3 MB trip).
std::string FileBytes(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return {};
  std::string bytes(size, '\0');
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
  return bytes;
}

std::vector<std::string> ListedNames(const char16_t* pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATA data;
  HANDLE h = FindFirstFile(pattern, &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.push_back(CString(data.cFileName).ToUtf8());
  while (FindNextFile(h, &data));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> SortedNames(const std::vector<SavedFile>& files) {
  std::vector<std::string> names;
  for (const SavedFile& f : files) names.push_back(CString(f.name).ToUtf8());
  std::sort(names.begin(), names.end());
  return names;
}

std::chrono::microseconds TimeOfOneSave(const SavedFile& file) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kTimingRounds; ++i) file.save(i % 2);
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) /
         kTimingRounds;
}

[[noreturn]] void SaveForever(const SavedFile& file, const ReadyCall& ready) {
  ready();
  for (int i = 1;; ++i) file.save(i % 2);
}

void KillDuringSave(const SavedFile& file, long delayMicroseconds) {
  KillAfterReady([&](const ReadyCall& ready) { SaveForever(file, ready); },
                 std::chrono::microseconds(delayMicroseconds));
}

TEST(PlacesCrash, AKilledSaveLeavesOneWholeVersionThatLoads) {
  TempDataRoot root;
  const std::vector<SavedFile> files = UserFiles();
  for (const SavedFile& file : files) {
    ASSERT_TRUE(kavio::ReplaceUserFile(DevicePath(file.name), file.versions[0]));
    ASSERT_EQ(file.load(), file.loaded) << CString(file.name).ToUtf8();
  }
  // Both versions are what the program's own save writes.
  for (const SavedFile& file : files) {
    SCOPED_TRACE(CString(file.name).ToUtf8());
    for (int v = 1; v >= 0; --v) {
      file.save(v);
      EXPECT_TRUE(ReadFile(HostPath(root, file.name)) == file.versions[v]) << "version " << v;
    }
  }
  std::mt19937 random(kSeed);
  for (const SavedFile& file : files) {
    SCOPED_TRACE(CString(file.name).ToUtf8());
    std::uniform_int_distribution<long> delay(0, TimeOfOneSave(file).count() * 3 / 2);
    for (int kill = 0; kill < file.kills; ++kill) {
      SCOPED_TRACE(kill);
      ASSERT_NO_FATAL_FAILURE(KillDuringSave(file, delay(random)));
      const std::string content = FileBytes(HostPath(root, file.name));
      ASSERT_TRUE(content == file.versions[0] || content == file.versions[1]) << content.size() << " bytes";
      ASSERT_EQ(file.load(), file.loaded);
      ASSERT_EQ(ListedNames(u"\\My Documents\\*"), SortedNames(files));
    }
  }
  // The next writes of each file clear what the kills left behind (a save that changes
  // nothing writes nothing, so each file is saved in both versions).
  for (const SavedFile& file : files) {
    file.save(1);
    file.save(0);
  }
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(root.path() / "My Documents"))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, SortedNames(files));
}

// --- Saves that cannot be written.

const std::string kSmallBook = placesfiles::Book({{"A", 1, 2}, {"B", 3, 4}});
const std::string kLongEntry = std::string(4096, 'Z') + "!5!6";

std::vector<std::string> LoadedEntries(const char16_t* name) {
  std::vector<std::string> entries;
  CWaypointBook(DevicePath(name), entries).Load();
  return entries;
}

TEST(PlacesCrash, AFileSizeLimitLeavesTheBookAndTheOldBook) {
  TempDataRoot root;
  root.Put("My Documents/Kavio.wpb", kSmallBook);
  const std::string oldBook = placesfiles::Book({{"ES", 7, 8}}, true);
  root.Put("My Documents/Old.wpb", oldBook);
  std::vector<std::string> entries = LoadedEntries(u"Kavio.wpb");
  ShownMessages().clear();

  int written = 1;
  std::vector<std::string> converted;
  {
    const FileSizeLimit limit(oldBook.size() - 1);
    ASSERT_TRUE(limit.Set());
    written = CWaypointBook(DevicePath(u"Kavio.wpb"), entries).Write(kReplaceMode + 1, 2, kLongEntry);
    converted = LoadedEntries(u"Old.wpb");
  }

  EXPECT_EQ(written, 0);
  EXPECT_EQ(ShownMessages(), std::vector<CString>{CString(kavio::kCreateFileError)});
  EXPECT_EQ(ReadFile(root.path() / "My Documents/Kavio.wpb"), kSmallBook);
  // The old book's entries are read even when its converted copy cannot be written; the
  // old file stays for the next load to convert.
  EXPECT_EQ(converted, std::vector<std::string>{"ES!7!8"});
  EXPECT_EQ(ReadFile(root.path() / "My Documents/Old.wpb"), oldBook);
  EXPECT_EQ(ListedNames(u"\\My Documents\\*"), (std::vector<std::string>{"Kavio.wpb", "Old.wpb"}));
}

// Exit codes of a save into a read-only folder.
enum ReadOnlySave { kRefused, kNoUnprivilegedUser, kFolderWritable, kWritten, kNoMessage };

// A user for whom a folder of mode 0555 is read-only even when the tests run as root.
constexpr uid_t kUnprivilegedId = 65534;

int SaveIntoReadOnlyFolder(const std::filesystem::path& folder) {
  if (::geteuid() == 0 &&
      (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0))
    return kNoUnprivilegedUser;
  if (::access(folder.c_str(), W_OK) == 0) return kFolderWritable;
  std::vector<std::string> entries = LoadedEntries(u"Kavio.wpb");
  ShownMessages().clear();
  if (CWaypointBook(DevicePath(u"Kavio.wpb"), entries).Write(kReplaceMode + 1, 0, "C!5!6") != 0) return kWritten;
  return ShownMessages() == std::vector<CString>{CString(kavio::kCreateFileError)} ? kRefused : kNoMessage;
}

TEST(PlacesCrash, AReadOnlyFolderLeavesTheBook) {
  TempDataRoot root;
  root.Put("My Documents/Kavio.wpb", kSmallBook);
  const std::filesystem::path folder = root.path() / "My Documents";
  ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(SaveIntoReadOnlyFolder(folder));
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod(folder.c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  const char* const outcome[] = {"refused", "no unprivileged user", "folder writable", "written", "no message"};
  EXPECT_EQ(WEXITSTATUS(status), kRefused) << outcome[std::min(WEXITSTATUS(status), static_cast<int>(kNoMessage))];
  EXPECT_EQ(ReadFile(folder / "Kavio.wpb"), kSmallBook);
  EXPECT_EQ(ListedNames(u"\\My Documents\\*"), std::vector<std::string>{"Kavio.wpb"});
}

}  // namespace
