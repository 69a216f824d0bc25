#include "places/user_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/device_paths.h"
#include "platform/file.h"
#include "platform/replace_file.h"

namespace kavio {
namespace {

// The bytes of an open regular file, at most maxBytes of them; nothing when a read fails.
std::optional<std::string> ReadOpenFile(int fd, std::uintmax_t size, std::size_t maxBytes) {
  std::string bytes(std::min<std::uintmax_t>(size, maxBytes), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

// Checked and read through one descriptor, so that what is found to be a regular file is
// what is read: nothing can be swapped in between.
UserFile ReadHostFile(const std::filesystem::path& host, std::size_t maxBytes, bool wholeOnly) {
  const int fd = platform::OpenRegularFile(host.c_str(), O_RDONLY);
  if (fd < 0) {
    // A dangling link is the user's, pointing at a card not inserted perhaps: it is no
    // missing file, to be written anew over the link.
    struct stat link {};
    const bool missing = (errno == ENOENT || errno == ENOTDIR) && ::lstat(host.c_str(), &link) != 0;
    return {missing ? UserFileStatus::kMissing : UserFileStatus::kUnreadable, {}};
  }
  struct stat info {};
  UserFile file{UserFileStatus::kUnreadable, {}};
  if (::fstat(fd, &info) == 0) {
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (wholeOnly && size > maxBytes) {
      file.status = UserFileStatus::kTooLarge;
    } else if (std::optional<std::string> bytes = ReadOpenFile(fd, size, maxBytes)) {
      file = {UserFileStatus::kRead, std::move(*bytes)};
    }
  }
  ::close(fd);
  return file;
}

UserFile ReadDeviceFile(const CString& devicePath, std::size_t maxBytes, bool wholeOnly) {
  const std::optional<std::string> host = platform::DeviceToHost(devicePath);
  if (!host) return {UserFileStatus::kUnreadable, {}};
  return ReadHostFile(*host, maxBytes, wholeOnly);
}

}  // namespace

UserFile ReadUserFile(const CString& devicePath, std::size_t maxBytes) {
  return ReadDeviceFile(devicePath, maxBytes, true);
}

UserFile ReadUserFilePrefix(const CString& devicePath, std::size_t maxBytes) {
  return ReadDeviceFile(devicePath, maxBytes, false);
}

bool UserFileExists(const CString& devicePath) {
  const std::optional<std::string> host = platform::DeviceToHost(devicePath);
  std::error_code error;
  return host && std::filesystem::is_regular_file(*host, error);
}

bool ReplaceUserFile(const CString& devicePath, std::string_view bytes) {
  const std::optional<std::string> host = platform::DeviceToHost(devicePath);
  return host && platform::ReplaceFile(*host, bytes);
}

bool KeepDamagedUserFile(const CString& devicePath) {
  const std::optional<std::string> host = platform::DeviceToHost(devicePath);
  return host && platform::KeepDamagedFile(*host);
}

CString OverwriteQuestion(const CString& name) { return name + u" already exists. \r\n\r\nOverwrite?"; }

}  // namespace kavio
