#include "places/user_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/device_paths.h"
#include "platform/replace_file.h"

namespace kavio {
namespace {

UserFile ReadHostFile(const std::filesystem::path& host, std::size_t maxBytes, bool wholeOnly) {
  std::error_code error;
  const auto status = std::filesystem::status(host, error);
  if (!std::filesystem::exists(status)) return {UserFileStatus::kMissing, {}};
  if (!std::filesystem::is_regular_file(status)) return {UserFileStatus::kUnreadable, {}};
  const auto size = std::filesystem::file_size(host, error);
  if (error) return {UserFileStatus::kUnreadable, {}};
  if (wholeOnly && size > maxBytes) return {UserFileStatus::kTooLarge, {}};
  std::ifstream in(host, std::ios::binary);
  if (!in) return {UserFileStatus::kUnreadable, {}};
  std::string bytes(std::min<std::uintmax_t>(size, maxBytes), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return {UserFileStatus::kUnreadable, {}};
  return {UserFileStatus::kRead, std::move(bytes)};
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
