#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/device_paths.h"
#include "platform/file.h"
#include "platform/replace_file.h"
#include "platform/serial_port.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

constexpr char kUserMapName[] = ".ports";
constexpr char kOwnedMapName[] = ".ports.owned";
// One lock for both maps, so that a module's check that a name is free and its write stay
// one step against a user entry being added meanwhile.
constexpr char kLockName[] = ".ports.lock";
constexpr char kByIdVariable[] = "KAVIO_SERIAL_BY_ID";
constexpr char kDefaultByIdFolder[] = "/dev/serial/by-id";
constexpr std::string_view kBlanks = " \t\r";
constexpr char kZombieState = 'Z';

using Entry = std::pair<std::string, std::string>;  // canonical name, host device

// "COMn:" in upper case, or nothing for any other name.
std::optional<std::string> CanonicalPortName(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  if (text.size() < 5 || !text.starts_with("COM") || !text.ends_with(':')) return std::nullopt;
  const std::string digits = text.substr(3, text.size() - 4);
  if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) return std::nullopt;
  return text;
}

std::optional<std::string> CanonicalPortName(const CString& name) { return CanonicalPortName(name.ToUtf8()); }

// Without blanks, tabs and the CR of a file saved with CRLF line ends around it.
std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A device path that reads back as written: one line, nothing the reader trims.
bool IsStorableDevice(const std::string& device) {
  return !device.empty() && device.find('\n') == std::string::npos && Trimmed(device) == device;
}

// "NAME=device" of a trimmed line; nothing for a comment or a malformed line.
std::optional<Entry> ParseEntry(std::string_view line) {
  if (line.empty() || line[0] == '#') return std::nullopt;
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  auto name = CanonicalPortName(std::string(Trimmed(line.substr(0, eq))));
  const std::string_view device = Trimmed(line.substr(eq + 1));
  if (!name || device.empty()) return std::nullopt;
  return Entry{std::move(*name), std::string(device)};
}

// The trimmed lines of a map in the data root; nothing when there is no file. A map that is
// there but cannot be read (no permission, a pipe, a folder or a device in its place) has no
// lines and is not `readable`: nothing resolves through entries that are unknown, and no
// write replaces it.
std::optional<std::vector<std::string>> ReadLines(const char* fileName, bool& readable) {
  const auto content = ReadRegularFile((DataRoot() / fileName).c_str());
  readable = content || errno == ENOENT;
  if (!content) return readable ? std::nullopt : std::optional<std::vector<std::string>>(std::in_place);
  std::vector<std::string> lines;
  std::istringstream in(*content);
  for (std::string text; std::getline(in, text);) lines.emplace_back(Trimmed(text));
  return lines;
}

std::optional<std::vector<Entry>> ReadUserMap(bool& readable) {
  const auto lines = ReadLines(kUserMapName, readable);
  if (!lines) return std::nullopt;
  std::vector<Entry> entries;
  for (const auto& line : *lines)
    if (auto entry = ParseEntry(line)) entries.push_back(std::move(*entry));
  return entries;
}

// Read each time, so that a test's folder reaches every copy of this layer in the process.
fs::path ByIdFolder() {
  const char* folder = std::getenv(kByIdVariable);
  return folder && *folder ? fs::path(folder) : fs::path(kDefaultByIdFolder);
}

std::vector<Entry> DefaultPortMap() {
  std::vector<std::string> devices;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(ByIdFolder(), ec)) devices.push_back(entry.path().string());
  std::sort(devices.begin(), devices.end());
  std::vector<Entry> entries;
  for (size_t i = 0; i < devices.size(); ++i) entries.emplace_back("COM" + std::to_string(i + 1) + ":", devices[i]);
  return entries;
}

// A module line is "<owner pid> NAME=device".
std::optional<OwnedPort> ParseOwnedLine(std::string_view line) {
  const size_t blank = line.find_first_of(kBlanks);
  if (blank == std::string_view::npos) return std::nullopt;
  long pid = 0;
  const std::string_view number = line.substr(0, blank);
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), pid);
  if (error != std::errc() || end != number.data() + number.size() || pid <= 0) return std::nullopt;
  auto entry = ParseEntry(Trimmed(line.substr(blank)));
  if (!entry) return std::nullopt;
  return OwnedPort{CString::FromUtf8(entry->first), std::move(entry->second), pid};
}

// The module map's entries; nothing when it is there but cannot be read.
std::optional<std::vector<OwnedPort>> ReadOwnedMap() {
  bool readable = true;
  const auto lines = ReadLines(kOwnedMapName, readable);
  if (!readable) return std::nullopt;
  std::vector<OwnedPort> ports;
  for (const auto& line : lines.value_or(std::vector<std::string>{}))
    if (auto port = ParseOwnedLine(line)) ports.push_back(std::move(*port));
  return ports;
}

bool WriteUserMap(const std::vector<Entry>& entries) {
  std::string content;
  for (const auto& [name, device] : entries) content += name + '=' + device + '\n';
  return ReplaceFile(DataRoot() / kUserMapName, content);
}

// An empty module map is removed, so that a module that released all it made leaves the
// data root as it found it.
bool WriteOwnedMap(const std::vector<OwnedPort>& ports) {
  const fs::path file = DataRoot() / kOwnedMapName;
  if (ports.empty()) return ::unlink(file.c_str()) == 0 || errno == ENOENT;
  std::string content;
  for (const auto& port : ports)
    content += std::to_string(port.ownerPid) + ' ' + port.name.ToUtf8() + '=' + port.hostDevice + '\n';
  return ReplaceFile(file, content);
}

// The advisory lock of the maps, held for one read-change-write. flock locks belong to the
// open file, so every process and every copy of this layer in one process (each opens the
// file itself) waits for the holder.
class MapLock {
 public:
  MapLock() {
    const fs::path root = DataRoot();
    std::error_code ec;
    fs::create_directories(root, ec);
    fd_ = ::open((root / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      ::close(std::exchange(fd_, -1));
      return;
    }
  }
  ~MapLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  MapLock(const MapLock&) = delete;
  MapLock& operator=(const MapLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

std::optional<std::string> Lookup(const std::vector<Entry>& entries, const std::string& canonical) {
  for (const auto& [name, device] : entries)
    if (name == canonical) return device;
  return std::nullopt;
}

// "State" of /proc/<pid>/stat: the first field after the command's closing parenthesis.
std::optional<char> ProcessState(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  const size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return std::nullopt;
  return stat[close + 2];
}

// Removes the module entries that `match` picks, under the map's lock; FALSE when none
// matched or the map could not be written.
template <typename Match>
BOOL RemoveOwnedPorts(Match match) {
  const MapLock lock;
  if (!lock.Held()) return FALSE;
  auto ports = ReadOwnedMap();
  if (!ports || std::erase_if(*ports, match) == 0) return FALSE;
  return WriteOwnedMap(*ports) ? TRUE : FALSE;
}

}  // namespace

std::optional<std::string> ResolvePort(const CString& name) {
  const auto canonical = CanonicalPortName(name);
  if (!canonical) return std::nullopt;
  bool readable = true;
  if (auto device = Lookup(ReadUserMap(readable).value_or(DefaultPortMap()), *canonical)) return device;
  for (const auto& port : OwnedPorts())
    if (CanonicalPortName(port.name) == canonical) return port.hostDevice;
  return std::nullopt;
}

BOOL RegisterPort(const CString& name, const std::string& hostDevice) {
  const auto canonical = CanonicalPortName(name);
  if (!canonical || !IsStorableDevice(hostDevice)) return FALSE;
  const MapLock lock;
  if (!lock.Held()) return FALSE;
  bool readable = true;
  auto entries = ReadUserMap(readable).value_or(std::vector<Entry>{});
  if (!readable) return FALSE;
  std::erase_if(entries, [&](const Entry& entry) { return entry.first == *canonical; });
  entries.emplace_back(*canonical, hostDevice);
  return WriteUserMap(entries) ? TRUE : FALSE;
}

std::vector<OwnedPort> OwnedPorts() { return ReadOwnedMap().value_or(std::vector<OwnedPort>{}); }

std::vector<CString> PortNames() {
  std::vector<std::pair<unsigned long, std::string>> numbered;
  auto add = [&](const std::string& canonical) {
    // Digits only, as CanonicalPortName checked; a number too long to read sorts last.
    const std::string digits = canonical.substr(3, canonical.size() - 4);
    unsigned long number = ULONG_MAX;
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    numbered.emplace_back(number, canonical);
  };
  bool readable = true;
  for (const auto& entry : ReadUserMap(readable).value_or(DefaultPortMap())) add(entry.first);
  for (const auto& port : OwnedPorts())
    if (auto canonical = CanonicalPortName(port.name)) add(*canonical);
  std::sort(numbered.begin(), numbered.end());
  numbered.erase(std::unique(numbered.begin(), numbered.end()), numbered.end());
  std::vector<CString> names;
  for (const auto& entry : numbered) names.push_back(CString::FromUtf8(entry.second));
  return names;
}

BOOL RegisterOwnedPort(const CString& name, const std::string& hostDevice) {
  const auto canonical = CanonicalPortName(name);
  if (!canonical || !IsStorableDevice(hostDevice)) return FALSE;
  const MapLock lock;
  if (!lock.Held() || ResolvePort(name)) return FALSE;
  auto ports = ReadOwnedMap();
  if (!ports) return FALSE;
  ports->push_back(OwnedPort{CString::FromUtf8(*canonical), hostDevice, static_cast<long>(::getpid())});
  return WriteOwnedMap(*ports) ? TRUE : FALSE;
}

BOOL ReleaseOwnedPort(const CString& name) {
  const auto canonical = CanonicalPortName(name);
  if (!canonical) return FALSE;
  return RemoveOwnedPorts([&](const OwnedPort& port) { return CanonicalPortName(port.name) == canonical; });
}

BOOL ReleaseOwnedPort(const OwnedPort& entry) {
  const auto canonical = CanonicalPortName(entry.name);
  if (!canonical) return FALSE;
  return RemoveOwnedPorts([&](const OwnedPort& port) {
    return CanonicalPortName(port.name) == canonical && port.hostDevice == entry.hostDevice &&
           port.ownerPid == entry.ownerPid;
  });
}

bool ProcessAlive(long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  // A killed child that its parent has not reaped yet still answers kill.
  return ProcessState(pid) != kZombieState;
}

}  // namespace platform
