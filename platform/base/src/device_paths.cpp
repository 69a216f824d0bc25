/*
 * Maps device paths onto a folder tree of the host and back. A device path is split into
 * components and then followed down from the data root one name at a time, ignoring case; the way
 * back compares canonical host paths. The root and the card names are shared state under one
 * mutex, and values set by the program win over the environment. A storage card counts only while
 * its folder exists under the root.
 */
#include "platform/device_paths.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/text.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr char16_t kDefaultCard[] = u"Storage Card";
constexpr char kProfileName[] = "registry.ini";

std::mutex g_mutex;
fs::path g_root;
std::optional<std::vector<CString>> g_cards;

fs::path EnvironmentRoot() {
  // A variable that is set but empty is treated like one that is not set, and the next choice is
  // tried.
  if (const char* root = std::getenv("KAVIO_ROOT"); root && *root) return root;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return fs::path(data) / "kavio";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / ".local" / "share" / "kavio";
}

std::vector<CString> ConfiguredCards() {
  std::lock_guard lock(g_mutex);
  // Being set is what counts here: an empty list set by the program means no cards and still hides
  // the environment.
  if (g_cards) return *g_cards;
  const char* env = std::getenv("KAVIO_CARDS");
  // Unset gives the default card, while set but empty gives no card at all, as the loop below then
  // adds nothing.
  if (!env) return {CString(kDefaultCard)};
  std::vector<CString> names;
  const std::string_view list(env);
  for (size_t start = 0; start <= list.size();) {
    const size_t end = std::min(list.find(';', start), list.size());
    // Empty pieces are skipped, so "A;;B" gives A and B.
    if (end > start) names.push_back(CString::FromUtf8(list.substr(start, end - start)));
    start = end + 1;
  }
  return names;
}

// The entry of `folder` whose name equals `name` without regard to case: the exact
// spelling first, then the first match of a scan in name order.
std::optional<fs::path> FindEntry(const fs::path& folder, const std::u16string& name) {
  std::error_code ec;
  const fs::path exact = folder / Utf16ToUtf8(name);
  // The link itself is examined, not its target, so a dangling link still counts as an entry.
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;
  std::optional<fs::path> best;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path candidate = it->path();
    // Directory order is not defined, so keeping the smallest matching name makes the choice
    // repeatable when several spellings exist.
    if (CString::FromUtf8(candidate.filename().string()).CompareNoCase(name.c_str()) == 0 &&
        (!best || candidate.filename() < best->filename())) {
      best = candidate;
    }
  }
  return best;
}

}  // namespace

fs::path DataRoot() {
  // The mutex is not recursive, so this must not be called by code that already holds it.
  std::lock_guard lock(g_mutex);
  return g_root.empty() ? EnvironmentRoot() : g_root;
}

void SetDataRoot(const fs::path& root) {
  std::lock_guard lock(g_mutex);
  g_root = root;
}

fs::path ProfilePath() { return DataRoot() / kProfileName; }

bool IsPlatformFile(std::string_view topLevelName) {
  const std::string_view profile(kProfileName);
  // A name that begins with the profile name but differs from it must be longer, so the index is
  // in range. "registry.ini.tmp" matches, "registry.init" does not.
  return topLevelName.starts_with('.') || topLevelName == profile ||
         (topLevelName.starts_with(profile) && topLevelName[profile.size()] == '.');
}

void SetStorageCards(const std::vector<CString>& names) {
  std::lock_guard lock(g_mutex);
  g_cards = names;
}

std::vector<CString> StorageCards() {
  const fs::path root = DataRoot();
  std::vector<CString> found;
  for (const CString& name : ConfiguredCards()) {
    std::error_code ec;
    const auto entry = FindEntry(root, name.str());
    // The name is reported as the disk spells it, not as it was configured.
    if (entry && fs::is_directory(*entry, ec)) found.push_back(CString::FromUtf8(entry->filename().string()));
  }
  std::sort(found.begin(), found.end(), [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
  // Two configured spellings can lead to the same folder, which sorting brings together and this
  // step then lists once.
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

bool IsStorageCard(const CString& topLevelName) {
  const auto cards = StorageCards();
  return std::any_of(cards.begin(), cards.end(), [&](const CString& c) { return c.CompareNoCase(topLevelName) == 0; });
}

std::optional<std::vector<std::u16string>> SplitDevicePath(std::u16string_view devicePath) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  while (start <= devicePath.size()) {
    size_t end = devicePath.find_first_of(u"\\/", start);
    if (end == std::u16string_view::npos) end = devicePath.size();
    const std::u16string_view part = devicePath.substr(start, end - start);
    // Resolved on the text alone, before the host is looked at. "\A\..\B" gives just B, while
    // "\..\B" would climb above the root and gives nothing.
    if (part == u"..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  return parts;
}

std::optional<std::string> DeviceToHost(const CString& devicePath) {
  const auto parts = SplitDevicePath(devicePath.str());
  if (!parts) return std::nullopt;
  fs::path host = DataRoot();
  bool found = true;
  for (const auto& part : *parts) {
    // After the first missing component the rest is appended as written, without more scans. This
    // gives a file about to be created a host path too.
    const auto entry = found ? FindEntry(host, part) : std::nullopt;
    found = entry.has_value();
    host = entry ? *entry : host / Utf16ToUtf8(part);
  }
  return host.string();
}

std::optional<CString> HostToDevice(const std::string& hostPath) {
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(fs::absolute(DataRoot(), ec), ec);
  const fs::path path = fs::weakly_canonical(fs::absolute(hostPath, ec), ec);
  if (ec) return std::nullopt;
  const fs::path relative = path.lexically_relative(root);
  // A relative path that starts with ".." lies outside the data root and has no device name.
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  CString device;
  for (const auto& part : relative) {
    if (part == ".") continue;
    device += u"\\" + CString::FromUtf8(part.string());
  }
  // The root itself comes out as ".", which the loop skips, so it is named by a single backslash.
  return device.IsEmpty() ? CString(u"\\") : device;
}

}  // namespace platform
