#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace platform {
namespace fs = std::filesystem;

namespace {

// A mark of our own before mkstemp's six characters, so that no file a user keeps beside
// ("registry.ini.backup") is ever taken for a temporary and removed.
constexpr char kTemporaryMark[] = ".kavio-";
constexpr char kTemporarySuffix[] = ".kavio-XXXXXX";
constexpr size_t kTemporaryRandomChars = 6;  // the X's
constexpr char kDamagedSuffix[] = ".damaged";
// Copies beyond this many mean something rewrites the file in a loop; the file is then
// not replaced rather than the folder filled.
constexpr int kMaxDamagedCopies = 1000;
// A streamed temporary is sent to the disk in stretches of this many bytes, so that the
// fsync of Commit finds little left to write.
constexpr std::uintmax_t kWriteBackBytes = std::uintmax_t{1} << 20;
// What a new file takes over of the one it stands for: the permissions, not the set-id bits
// that any write clears.
constexpr mode_t kPermissionBits = 0777;

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The errors of a file system that offers no such sync at all, which nothing can mend: a
// sandbox without the call (ENOSYS), a file system or file kind that refuses it.
bool CannotSync(int error) { return error == ENOSYS || error == EINVAL || error == ESPIPE || error == EOPNOTSUPP; }

// Our temporaries' names: the file's name, the mark and mkstemp's six letters or digits.
bool IsTemporaryOf(const std::string& candidate, const std::string& name) {
  const std::string prefix = name + kTemporaryMark;
  if (candidate.size() != prefix.size() + kTemporaryRandomChars || !candidate.starts_with(prefix)) return false;
  return std::all_of(candidate.begin() + static_cast<long>(prefix.size()), candidate.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Gives the new file `fd` the permissions and, where the system allows, the owner and group
// of `original`, the file it replaces or copies. Giving a file away is for a privileged
// process; refused, the file stays its writer's, as on a file system without owners or
// permissions (a FAT card), which keeps its own: neither refusal fails the write.
void KeepAccessOf(const struct stat& original, int fd) {
  if (original.st_uid != ::geteuid() || original.st_gid != ::getegid())
    std::ignore = ::fchown(fd, original.st_uid, original.st_gid);
  std::ignore = ::fchmod(fd, original.st_mode & kPermissionBits);
}

// Copies what `from` holds from its start to its end, in pieces of a fixed size.
bool CopyAll(int from, int to) {
  constexpr size_t kPieceBytes = 64 * 1024;
  std::vector<char> piece(kPieceBytes);
  if (::lseek(from, 0, SEEK_SET) != 0) return false;
  for (;;) {
    const ssize_t n = ::read(from, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(to, std::string_view(piece.data(), static_cast<size_t>(n)))) return false;
  }
}

// Writes a new file (never an existing one) through `fill`, with the access of `original`
// when there is one, and syncs it; false when the name is taken (errno EEXIST) or the write
// failed.
bool WriteNewFile(const fs::path& path, const struct stat* original, const std::function<bool(int)>& fill) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (original) KeepAccessOf(*original, fd);
  const bool written = fill(fd) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (written && closed) return true;
  ::unlink(path.c_str());
  errno = EIO;
  return false;
}

// Creates the temporary of `file` (mode 0600) beside it, first removing those that earlier
// writes left; its descriptor, or -1.
int CreateTemporary(const fs::path& file, fs::path& temporary) {
  const fs::path folder = file.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  RemoveStaleTemporaries(file);
  std::string name = (folder / (file.filename().string() + kTemporarySuffix)).string();
  const int fd = ::mkstemp(name.data());
  if (fd >= 0) temporary = name;
  return fd;
}

// Syncs and closes a written temporary, renames it over `file` and syncs the folder; a
// failure up to the rename (or an unwritten temporary) removes it and leaves `file` as it
// was. The temporary takes over the access of the file it replaces (a new file keeps 0600).
bool CommitTemporary(int fd, bool written, const fs::path& temporary, const fs::path& file) {
  struct stat original {};
  if (written && ::stat(file.c_str(), &original) == 0 && S_ISREG(original.st_mode)) KeepAccessOf(original, fd);
  const bool synced = written && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!synced || !closed || ::rename(temporary.c_str(), file.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The new content is the file now, but a power cut could still undo the rename: a write
  // not known to last is reported as failed.
  return SyncFolder(file.parent_path());
}

}  // namespace

bool SyncFolder(const fs::path& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool synced = ::fsync(dir) == 0 || CannotSync(errno);
  const int error = errno;
  ::close(dir);
  errno = error;
  return synced;
}

bool IsReplacementTemporary(std::string_view fileName) {
  const size_t mark = fileName.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return false;
  const std::string_view name(fileName.substr(0, mark));
  return IsTemporaryOf(std::string(fileName), std::string(name));
}

void RemoveStaleTemporaries(const fs::path& file) {
  const std::string name = file.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (IsTemporaryOf(it->path().filename().string(), name) && it->is_regular_file(typeError))
      ::unlink(it->path().c_str());
  }
}

bool ReplaceFile(const fs::path& file, std::string_view content) {
  fs::path temporary;
  const int fd = CreateTemporary(file, temporary);
  if (fd < 0) return false;
  return CommitTemporary(fd, WriteAll(fd, content), temporary, file);
}

namespace {

// The first free name of "<name>.damaged", ".damaged.1" ... written through `fill`, with the
// access of `original` (the damaged file) when there is one.
bool KeepDamaged(const fs::path& file, const struct stat* original, const std::function<bool(int)>& fill) {
  const std::string base = file.string() + kDamagedSuffix;
  for (int number = 0; number < kMaxDamagedCopies; ++number) {
    const fs::path copy = number == 0 ? fs::path(base) : fs::path(base + "." + std::to_string(number));
    // A copy that may not last is no copy: the damaged file is then left as it is.
    if (WriteNewFile(copy, original, fill)) return SyncFolder(file.parent_path());
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

bool KeepDamagedCopy(const fs::path& file, std::string_view content) {
  struct stat original {};
  const bool found = ::stat(file.c_str(), &original) == 0 && S_ISREG(original.st_mode);
  return KeepDamaged(file, found ? &original : nullptr, [content](int fd) { return WriteAll(fd, content); });
}

bool KeepDamagedFile(const fs::path& file) {
  // Without blocking, and only a regular file: a pipe or a device has no content to keep.
  const int from = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (from < 0) return false;
  struct stat status {};
  const bool regular = ::fstat(from, &status) == 0 && S_ISREG(status.st_mode);
  const bool kept = regular && KeepDamaged(file, &status, [from](int fd) { return CopyAll(from, fd); });
  ::close(from);
  return kept;
}

StreamingReplacement::StreamingReplacement(fs::path target) : target_(std::move(target)) {}

StreamingReplacement::~StreamingReplacement() { Abandon(); }

bool StreamingReplacement::Begin() {
  Abandon();
  failed_ = false;
  earlyWriteBack_ = EarlyWriteBack::kUntried;
  size_ = waitFrom_ = writeBackFrom_ = 0;
  fd_ = CreateTemporary(target_, temporary_);
  return fd_ >= 0;
}

bool StreamingReplacement::ContinueFrom(const fs::path& kept, std::uintmax_t bytes) {
  if (fd_ < 0 || failed_) return false;
  struct stat status {};
  const int fd = ::open(kept.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  // Checked on the open file: what is renamed below is what was looked at.
  failed_ = fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
            static_cast<std::uintmax_t>(status.st_size) != bytes || ::rename(kept.c_str(), temporary_.c_str()) != 0;
  if (failed_) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(std::exchange(fd_, fd));
  size_ = waitFrom_ = writeBackFrom_ = bytes;
  return true;
}

bool StreamingReplacement::Write(std::string_view bytes) {
  if (fd_ < 0 || failed_) return false;
  failed_ = !WriteAll(fd_, bytes);
  if (failed_) return false;
  size_ += bytes.size();
  failed_ = !WriteBack();
  return !failed_;
}

// Left to the end, the whole file would be written out by Commit's fsync at once (a 64 MB
// map blocked its caller for over 100 ms there). Each stretch is sent to the disk once it is
// full, and the one before it waited for meanwhile: little is left for that fsync, which
// still decides whether the file is committed, and no wait here is longer than one
// stretch's. The wait takes the file's stored write-back error (whatever it is: EIO, ENOSPC,
// EDQUOT, EFBIG of a network file system) from the later fsync, so every error of the wait
// spoils the replacement. Whether the file system can send stretches early at all is
// decided once, on the first stretch: when it cannot, the whole file is left to the fsync.
bool StreamingReplacement::WriteBack() {
  if (earlyWriteBack_ == EarlyWriteBack::kUnavailable || size_ - writeBackFrom_ < kWriteBackBytes) return true;
  const auto from = static_cast<off_t>(writeBackFrom_);
  if (::sync_file_range(fd_, from, static_cast<off_t>(size_ - writeBackFrom_), SYNC_FILE_RANGE_WRITE) != 0) {
    const bool unavailable = earlyWriteBack_ == EarlyWriteBack::kUntried && CannotSync(errno);
    earlyWriteBack_ = EarlyWriteBack::kUnavailable;
    return unavailable;
  }
  earlyWriteBack_ = EarlyWriteBack::kAvailable;
  // A length of 0 would mean the whole rest of the file.
  if (waitFrom_ < writeBackFrom_ &&
      ::sync_file_range(fd_, static_cast<off_t>(waitFrom_), static_cast<off_t>(writeBackFrom_ - waitFrom_),
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0)
    return false;
  waitFrom_ = writeBackFrom_;
  writeBackFrom_ = size_;
  return true;
}

bool StreamingReplacement::Sync() {
  if (fd_ < 0 || failed_) return false;
  failed_ = ::fsync(fd_) != 0;
  return !failed_;
}

bool StreamingReplacement::Commit() {
  if (fd_ < 0) return false;
  const bool committed = CommitTemporary(std::exchange(fd_, -1), !failed_, temporary_, target_);
  temporary_.clear();
  return committed;
}

void StreamingReplacement::Abandon() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool KeepStreamCutShort(const fs::path& file, const fs::path& kept) {
  constexpr std::uintmax_t kUnconfirmedStretches = 3;
  const std::string name = file.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!IsTemporaryOf(it->path().filename().string(), name) || !it->is_regular_file(typeError)) continue;
    const std::uintmax_t length = it->file_size(typeError);
    if (typeError || length <= kUnconfirmedStretches * kWriteBackBytes) return false;
    return ::truncate(it->path().c_str(), static_cast<off_t>(length - kUnconfirmedStretches * kWriteBackBytes)) == 0 &&
           ::rename(it->path().c_str(), kept.c_str()) == 0;
  }
  return false;
}

}  // namespace platform
