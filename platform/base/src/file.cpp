/*
 * Offers Windows-style file calls and the CFile class on top of POSIX, turning device paths into
 * host paths first. A search takes a snapshot of the matching entries at its start; later calls
 * hand them out one by one, and closing the search frees them. Files are opened through one helper
 * that accepts regular files only, so a pipe cannot block the program. The Windows-style calls
 * report failures through the last error, mostly translated from errno, while the two host-path
 * helpers leave errno for their caller.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/device_paths.h"
#include "platform/replace_file.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

// What one read of a whole file asks for at a time.
constexpr size_t kReadPieceBytes = 16 * 1024;
// On a directory the temporary bit is what sets a storage card apart from an ordinary folder.
constexpr DWORD kCardAttributes = FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_DIRECTORY;

// Errors without a case, such as ENOTEMPTY or ENOSPC, end up as the invalid parameter code.
DWORD ErrorOf(int err) {
  switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_PARAMETER;
  }
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Both a null path and one that climbs above the root give nothing and set the invalid name error.
std::optional<std::string> Host(LPCTSTR path) {
  auto host = path ? platform::DeviceToHost(path) : std::nullopt;
  if (!host) SetLastError(ERROR_INVALID_NAME);
  return host;
}

// Attributes of a host entry; `atRoot` says the entry is a top-level folder of the root.
DWORD AttributesOf(const fs::path& host, bool atRoot) {
  struct stat st {};
  // stat follows links, so a link to a folder counts as a folder and a dangling link has no
  // attributes.
  if (::stat(host.c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  if (S_ISDIR(st.st_mode)) {
    // The card test scans the data root, so it is made only for top-level entries, where a card
    // can be.
    return atRoot && platform::IsStorageCard(CString::FromUtf8(host.filename().string())) ? kCardAttributes
                                                                                          : FILE_ATTRIBUTE_DIRECTORY;
  }
  // Asks what this process may do rather than reading mode bits, so a file on a read-only mount is
  // read-only too.
  return ::access(host.c_str(), W_OK) == 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

// The object behind a find handle: results fixed when the search began, and the index of the next
// one to hand out.
struct Search {
  std::vector<WIN32_FIND_DATA> found;
  size_t next = 0;
};

bool Fill(const fs::path& host, bool atRoot, WIN32_FIND_DATA& data) {
  const std::u16string name = platform::Utf8ToUtf16(host.filename().string());
  // A name must leave room for its terminator, which the clearing below supplies.
  if (name.size() >= MAX_PATH) return false;
  data = {};
  data.dwFileAttributes = AttributesOf(host, atRoot);
  // A dangling link is listed as a file, as the link itself is there: whoever looks for it by
  // name finds it, fails to open it and can say so.
  std::error_code linkError;
  if (data.dwFileAttributes == INVALID_FILE_ATTRIBUTES && fs::is_symlink(fs::symlink_status(host, linkError)))
    data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (data.dwFileAttributes == INVALID_FILE_ATTRIBUTES) return false;
  std::error_code ec;
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    const uintmax_t size = fs::file_size(host, ec);
    if (!ec) {
      // The size is split into 32-bit halves: 5 GiB is 0x140000000, giving 1 here and 0x40000000
      // below. If the size cannot be read, both stay 0.
      data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
      data.nFileSizeLow = static_cast<DWORD>(size);
    }
  }
  std::copy(name.begin(), name.end(), data.cFileName);
  return true;
}

bool FoldedEqual(char16_t a, char16_t b) { return FoldCase(a) == FoldCase(b); }

}  // namespace

bool platform::WildcardMatch(std::u16string_view pattern, std::u16string_view name) {
  // Matches names without a dot as well, which the general rules below would not do.
  if (pattern == u"*.*") return true;
  // Greedy match with one backtrack point: the last '*' seen.
  size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || (pattern[p] != u'*' && FoldedEqual(pattern[p], name[n])))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      // The star is first taken to match nothing, and both positions are kept in case that fails.
      starP = p++;
      starN = n;
    } else if (starP != std::u16string_view::npos) {
      // Lets the last star swallow one more character and tries again. For "*ab" against "aab",
      // the b fails on the second a, so the star takes the first a and the rest then matches.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // Trailing stars can match nothing, but any other pattern character left over would need a name
  // character that is no longer there.
  return p == pattern.size();
}

HANDLE FindFirstFile(LPCTSTR pattern, WIN32_FIND_DATA* data) {
  const std::u16string_view text = pattern ? pattern : u"";
  const size_t cut = text.find_last_of(u"\\/");
  const std::u16string folder(cut == std::u16string_view::npos ? u"" : text.substr(0, cut));
  // "\Docs\*.txt" splits into the folder "\Docs" and the pattern "*.txt". Without a separator the
  // search runs in the root.
  const std::u16string_view namePattern = cut == std::u16string_view::npos ? text : text.substr(cut + 1);
  const auto parts = platform::SplitDevicePath(folder);
  const auto host = platform::DeviceToHost(CString(folder));
  if (!parts || !host) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  const bool atRoot = parts->empty();
  std::vector<fs::path> entries;
  std::error_code ec;
  for (fs::directory_iterator it(*host, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Replacement temporaries are hidden in every folder, the platform's own files only at the
    // root.
    if ((atRoot && platform::IsPlatformFile(name)) || platform::IsReplacementTemporary(name)) continue;
    if (platform::WildcardMatch(namePattern, platform::Utf8ToUtf16(name))) entries.push_back(it->path());
  }
  std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
    return CString::FromUtf8(a.filename().string()).CompareNoCase(CString::FromUtf8(b.filename().string())) < 0;
  });
  auto search = std::make_unique<Search>();
  for (const auto& entry : entries) {
    WIN32_FIND_DATA found;
    // An entry that vanished after the listing, or whose name is too long, is left out without
    // ending the search.
    if (Fill(entry, atRoot, found)) search->found.push_back(found);
  }
  if (search->found.empty()) {
    // The directory error is still set if the folder could not be read, which tells a bad folder
    // from one without a match.
    SetLastError(ec ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = search->found[search->next++];
  // Ownership passes to the handle, and FindClose is what frees it.
  return search.release();
}

BOOL FindNextFile(HANDLE handle, WIN32_FIND_DATA* data) {
  auto* search = static_cast<Search*>(handle);
  if (!search || handle == INVALID_HANDLE_VALUE) return Fail(ERROR_INVALID_HANDLE);
  // Running out of results leaves the handle valid, so it still has to be closed.
  if (search->next >= search->found.size()) return Fail(ERROR_NO_MORE_FILES);
  *data = search->found[search->next++];
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  if (!handle || handle == INVALID_HANDLE_VALUE) return Fail(ERROR_INVALID_HANDLE);
  delete static_cast<Search*>(handle);
  return TRUE;
}

DWORD GetFileAttributes(LPCTSTR path) {
  const auto parts = path ? platform::SplitDevicePath(path) : std::nullopt;
  const auto host = Host(path);
  if (!parts || !host) return INVALID_FILE_ATTRIBUTES;
  // Exactly one component means a top-level entry, the only place where a card can be.
  const DWORD attributes = AttributesOf(*host, parts->size() == 1);
  if (attributes == INVALID_FILE_ATTRIBUTES) SetLastError(ERROR_FILE_NOT_FOUND);
  return attributes;
}

BOOL DeleteFile(LPCTSTR path) {
  const auto host = Host(path);
  if (!host) return FALSE;
  // Removes a link itself rather than its target, and does not remove folders.
  return ::unlink(host->c_str()) == 0 ? TRUE : Fail(ErrorOf(errno));
}

BOOL CreateDirectory(LPCTSTR path, void*) {
  const auto host = Host(path);
  if (!host) return FALSE;
  // Creates the last level only, with access for the owner alone. A missing parent is reported as
  // file not found.
  return ::mkdir(host->c_str(), 0700) == 0 ? TRUE : Fail(ErrorOf(errno));
}

BOOL RemoveDirectory(LPCTSTR path) {
  const auto host = Host(path);
  if (!host) return FALSE;
  // Only an empty folder can be removed; its contents are not deleted along with it.
  return ::rmdir(host->c_str()) == 0 ? TRUE : Fail(ErrorOf(errno));
}

BOOL MoveFile(LPCTSTR from, LPCTSTR to) {
  const auto source = Host(from);
  const auto target = Host(to);
  if (!source || !target) return FALSE;
  // rename would silently replace an existing file, so a target that is already there is refused
  // first.
  if (::access(target->c_str(), F_OK) == 0) return Fail(ERROR_ALREADY_EXISTS);
  return ::rename(source->c_str(), target->c_str()) == 0 ? TRUE : Fail(ErrorOf(errno));
}

int platform::OpenRegularFile(const char* hostPath, int flags, unsigned mode) {
  // Without O_NONBLOCK, opening a pipe for reading would wait for a writer. The flag is taken off
  // again below once the file has proved to be regular.
  const int fd = ::open(hostPath, flags | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) {
    // A pipe opened for writing without a reader is refused by the non-blocking open itself.
    if (errno == ENXIO) errno = EACCES;
    return -1;
  }
  struct stat st {};
  const int blocking = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || blocking < 0 ||
      ::fcntl(fd, F_SETFL, blocking & ~O_NONBLOCK) != 0) {
    // For a regular file a system call failed and its errno is kept; another type is reported as
    // EACCES. The value is taken before close can change errno.
    const int err = S_ISREG(st.st_mode) ? errno : EACCES;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

std::optional<std::string> platform::ReadRegularFile(const char* hostPath, size_t maxBytes) {
  const int fd = OpenRegularFile(hostPath, O_RDONLY);
  if (fd < 0) return std::nullopt;
  // A file too large is refused before anything is read; one that grows meanwhile, by the reads.
  struct stat status {};
  if (::fstat(fd, &status) == 0 && static_cast<uintmax_t>(status.st_size) > maxBytes) {
    ::close(fd);
    errno = EFBIG;
    return std::nullopt;
  }
  // Starts as a present but empty string, so an empty file gives an empty result and not a
  // failure.
  std::optional<std::string> content(std::in_place);
  char piece[kReadPieceBytes];
  for (;;) {
    const ssize_t n = ::read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    // The content never exceeds the limit, so the subtraction cannot wrap. With a limit of 20000
    // and 16384 bytes read, 3616 more are allowed and a piece of 3617 fails.
    if (n < 0 || static_cast<size_t>(n) > maxBytes - content->size()) {
      if (n >= 0) errno = EFBIG;
      content.reset();
      break;
    }
    if (n == 0) break;
    content->append(piece, static_cast<size_t>(n));
  }
  const int error = errno;
  ::close(fd);
  errno = error;
  return content;
}

CFile::~CFile() { Close(); }

BOOL CFile::Open(LPCTSTR path, UINT flags, CFileException* error) {
  // An earlier file is closed before the new path is examined, so it is gone even when this open
  // fails.
  Close();
  const auto host = Host(path);
  int mode = (flags & modeReadWrite) ? O_RDWR : (flags & modeWrite) ? O_WRONLY : O_RDONLY;
  // Creating empties an existing file unless modeNoTruncate is given too.
  if (flags & modeCreate) mode |= O_CREAT | ((flags & modeNoTruncate) ? 0 : O_TRUNC);
  fd_ = host ? platform::OpenRegularFile(host->c_str(), mode) : -1;
  // Taken at once, as later calls may change errno. It is used only when there was a host path to
  // open.
  const int err = errno;
  if (fd_ < 0) {
    const DWORD code = host ? ErrorOf(err) : ERROR_INVALID_NAME;
    SetLastError(code);
    if (error) {
      error->m_lOsError = static_cast<LONG>(code);
      error->m_cause = code == ERROR_FILE_NOT_FOUND                                 ? CFileException::fileNotFound
                       : code == ERROR_ACCESS_DENIED                                ? CFileException::accessDenied
                       : code == ERROR_INVALID_NAME || code == ERROR_PATH_NOT_FOUND ? CFileException::badPath
                                                                                    : CFileException::genericException;
    }
    return FALSE;
  }
  path_ = path;
  return TRUE;
}

// Repeats short reads until the count is met, so a smaller result means the end of the file or an
// error. A closed file gives 0.
UINT CFile::Read(void* buffer, UINT count) {
  size_t done = 0;
  while (fd_ >= 0 && done < count) {
    const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<UINT>(done);
}

// Continues after partial writes. A result below the count means that writing stopped early, with
// the last error set if the system refused it.
UINT CFile::Write(const void* buffer, UINT count) {
  size_t done = 0;
  while (fd_ >= 0 && done < count) {
    const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      SetLastError(ErrorOf(errno));
      break;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<UINT>(done);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  const int whence = from == end ? SEEK_END : from == current ? SEEK_CUR : SEEK_SET;
  const off_t at = fd_ >= 0 ? ::lseek(fd_, offset, whence) : -1;
  // A failed seek leaves the position alone, and the unchanged position is returned.
  return at < 0 ? GetPosition() : static_cast<ULONGLONG>(at);
}

ULONGLONG CFile::GetPosition() const {
  const off_t at = fd_ >= 0 ? ::lseek(fd_, 0, SEEK_CUR) : -1;
  return at < 0 ? 0 : static_cast<ULONGLONG>(at);
}

ULONGLONG CFile::GetLength() const {
  struct stat st {};
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<ULONGLONG>(st.st_size) : 0;
}

BOOL CFile::SetLength(ULONGLONG length) {
  return fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(length)) == 0 ? TRUE : Fail(ErrorOf(errno));
}

void CFile::Flush() {
  if (fd_ >= 0) ::fsync(fd_);
}

void CFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Reset so that a second Close, or the destructor, cannot close a descriptor number that has
  // since been given to another file.
  fd_ = -1;
  path_.Empty();
}
