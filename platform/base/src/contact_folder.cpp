#include "platform/contact_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>

#include "platform/device_paths.h"
#include "platform/file.h"
#include "platform/replace_file.h"
#include "vcard.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr char16_t kFolderDevicePath[] = u"\\Contacts";
constexpr char kFolderName[] = "Contacts";
constexpr std::string_view kCardExtension = ".vcf";
constexpr size_t kReadChunk = 64 * 1024;
// A new name is taken only when no file has it; a clash of random names is next to
// impossible, so a few tries mean something else is wrong.
constexpr int kNameTries = 8;

bool IsCardFileName(std::string_view name) {
  if (name.size() <= kCardExtension.size()) return false;
  const std::string_view extension = name.substr(name.size() - kCardExtension.size());
  return std::equal(extension.begin(), extension.end(), kCardExtension.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// A name the folder listed: one component, never a path.
bool IsListedName(const std::string& name) {
  return IsCardFileName(name) && name.find('/') == std::string::npos && name.find('\0') == std::string::npos &&
         fs::path(name).filename() == name;
}

// The file's bytes, or nothing when it cannot be read, is over the cap or is no longer a
// regular file: it is checked again on the descriptor that is read, since the listing's
// check came earlier and something else may stand under the name by now.
std::optional<std::string> ReadCapped(const fs::path& path) {
  const int fd = OpenRegularFile(path.c_str(), O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text(std::in_place);
  std::array<char, kReadChunk> chunk;
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || text->size() + static_cast<size_t>(n) > kMaxContactFileBytes) {
      text.reset();
      break;
    }
    if (n == 0) break;
    text->append(chunk.data(), static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

// A random version-4 UUID in its usual hex form.
std::string NewUid() {
  std::random_device device;
  std::array<unsigned char, 16> bytes;
  for (auto& byte : bytes) byte = static_cast<unsigned char>(device());
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  std::string uid;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) uid += '-';
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
    uid += hex;
  }
  return uid;
}

bool ById(const Contact& contact, const ContactId& id) {
  return contact.id.file != id.file ? contact.id.file < id.file : contact.id.card < id.card;
}

}  // namespace

fs::path ContactFolder::DefaultPath() {
  const auto host = DeviceToHost(CString(kFolderDevicePath));
  return host ? fs::path(*host) : DataRoot() / kFolderName;
}

ContactFolder::ContactFolder(fs::path folder) : folder_(std::move(folder)) {}

bool ContactFolder::Open() {
  contacts_.clear();
  unreadable_.clear();
  std::error_code ec;
  const fs::file_status status = fs::status(folder_, ec);
  if (status.type() == fs::file_type::not_found) return true;
  if (!fs::is_directory(status)) return false;
  std::vector<std::string> names;
  fs::directory_iterator it(folder_, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!IsCardFileName(name)) continue;
    // What is no regular file is never opened: a pipe's writer could hold the reading up.
    std::error_code typeError;
    (it->is_regular_file(typeError) ? names : unreadable_).push_back(std::move(name));
  }
  if (ec) return false;
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const auto text = ReadCapped(folder_ / name);
    if (!text) {
      unreadable_.push_back(name);
      continue;
    }
    for (Contact& contact : vcard::ReadCards(*text)) {
      contact.id.file = name;
      contacts_.push_back(std::move(contact));
    }
  }
  std::sort(unreadable_.begin(), unreadable_.end());
  return true;
}

const Contact* ContactFolder::Find(const ContactId& id) const {
  const auto it = std::lower_bound(contacts_.begin(), contacts_.end(), id, ById);
  return it != contacts_.end() && it->id == id ? &*it : nullptr;
}

std::vector<const Contact*> ContactFolder::FindByDisplayName(const CString& name, bool ignoreCase) const {
  std::vector<const Contact*> found;
  for (const Contact& contact : contacts_) {
    if (ignoreCase ? contact.fileAs.CompareNoCase(name) == 0 : contact.fileAs == name) found.push_back(&contact);
  }
  return found;
}

bool ContactFolder::Add(Contact& contact) {
  std::string uid, name;
  std::error_code ec;
  for (int attempt = 0; attempt < kNameTries && name.empty(); ++attempt) {
    uid = NewUid();
    if (!fs::exists(fs::symlink_status(folder_ / (uid + std::string(kCardExtension)), ec))) {
      name = uid + std::string(kCardExtension);
    }
  }
  if (name.empty()) return false;
  const std::string text = vcard::NewCard(contact, uid);
  if (!ReplaceFile(folder_ / name, text)) return false;
  Contact stored = vcard::ReadCards(text).front();
  stored.id = {name, 0};
  contact.id = stored.id;
  contact.writable = true;
  contacts_.insert(std::lower_bound(contacts_.begin(), contacts_.end(), stored.id, ById), std::move(stored));
  return true;
}

bool ContactFolder::Save(const Contact& contact) {
  const auto listed = std::lower_bound(contacts_.begin(), contacts_.end(), contact.id, ById);
  if (listed == contacts_.end() || listed->id != contact.id || !listed->writable || !IsListedName(contact.id.file)) {
    return false;
  }
  const fs::path path = folder_ / contact.id.file;
  const auto text = ReadCapped(path);
  if (!text) return false;
  // The card must still be the one listed: a sync tool may have changed the file since.
  const std::vector<Contact> cards = vcard::ReadCards(*text);
  const auto index = static_cast<size_t>(contact.id.card);
  if (contact.id.card < 0 || index >= cards.size() || cards[index].fileAs != listed->fileAs) return false;
  const auto written = vcard::WriteOwnedFields(*text, contact.id.card, contact);
  if (!written) return false;
  if (*written != *text && !ReplaceFile(path, *written)) return false;
  Contact stored = vcard::ReadCards(*written)[index];
  stored.id = contact.id;
  *listed = std::move(stored);
  return true;
}

}  // namespace platform
