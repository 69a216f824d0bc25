#include "platform/pair_commit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPreviousSuffix = ".kavio-previous";
constexpr std::string_view kRecordSuffix = ".kavio-pair";
// A record holds two file names, one a line; anything longer is not one of ours.
constexpr size_t kMaxRecordBytes = 4096;

fs::path Previous(const fs::path& target) { return target.string() + std::string(kPreviousSuffix); }

fs::path Record(const fs::path& first) { return first.string() + std::string(kRecordSuffix); }

// The old file under its second name: a link where the file system has them, else a copy.
bool KeepPrevious(const fs::path& target) {
  std::error_code error;
  fs::remove(Previous(target), error);
  if (!fs::exists(target, error)) return !error;
  if (::link(target.c_str(), Previous(target).c_str()) == 0) return true;
  return fs::copy_file(target, Previous(target), error);
}

// The two names of a record, or nothing when it is not a record this layer wrote.
std::vector<std::string> ReadRecord(const fs::path& record) {
  const int fd = OpenRegularFile(record.c_str(), O_RDONLY);
  if (fd < 0) return {};
  std::string text(kMaxRecordBytes, '\0');
  const ssize_t n = ::read(fd, text.data(), text.size());
  ::close(fd);
  if (n <= 0) return {};
  text.resize(static_cast<size_t>(n));
  std::vector<std::string> names;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    names.push_back(text.substr(start, end - start));
  for (const std::string& name : names)
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return {};
  return names.size() == 2 ? names : std::vector<std::string>{};
}

// Puts the old pair back: each second name over its target, a target without one removed.
void RollBack(const fs::path& folder, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const fs::path target = folder / name;
    std::error_code error;
    if (fs::exists(Previous(target), error))
      fs::rename(Previous(target), target, error);
    else
      fs::remove(target, error);
  }
}

void RemovePrevious(const fs::path& first, const fs::path& second) {
  std::error_code ignored;
  fs::remove(Previous(first), ignored);
  fs::remove(Previous(second), ignored);
}

bool Finish(StreamingReplacement& first, StreamingReplacement& second) {
  const fs::path folder = first.Target().parent_path();
  const std::string names = first.Target().filename().string() + "\n" + second.Target().filename().string() + "\n";
  // ReplaceFile syncs the folder after the record, and with it the second names.
  if (!KeepPrevious(first.Target()) || !KeepPrevious(second.Target()) || !ReplaceFile(Record(first.Target()), names)) {
    RemovePrevious(first.Target(), second.Target());
    return false;
  }
  const bool renamed = first.Commit() && second.Commit();
  if (!renamed) RollBack(folder, {first.Target().filename().string(), second.Target().filename().string()});
  std::error_code ignored;
  fs::remove(Record(first.Target()), ignored);
  // Until the record's removal is on the disk the old pair may still be asked back.
  if (SyncFolder(folder)) RemovePrevious(first.Target(), second.Target());
  return renamed;
}

}  // namespace

bool CommitPair(StreamingReplacement& first, StreamingReplacement& second) {
  const fs::path folder = first.Target().parent_path();
  if (second.Target().parent_path() != folder) return false;
  RecoverPairCommits(folder);
  if (!first.Sync() || !second.Sync()) return false;
  if (Finish(first, second)) return true;
  first.Abandon();
  second.Abandon();
  return false;
}

void RecoverPairCommits(const fs::path& folder) {
  std::vector<fs::path> records, previous;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.ends_with(kRecordSuffix)) records.push_back(it->path());
    if (name.ends_with(kPreviousSuffix)) previous.push_back(it->path());
  }
  for (const fs::path& record : records) {
    RollBack(folder, ReadRecord(record));
    if (!SyncFolder(folder)) return;
    std::error_code ignored;
    fs::remove(record, ignored);
  }
  if (!records.empty() && !SyncFolder(folder)) return;
  for (const fs::path& path : previous) {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
}

}  // namespace platform
