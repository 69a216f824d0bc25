/*
 * Keeps typed settings (numbers, strings, bytes) in a text file of bracketed sections and serves
 * them from a copy in memory. Getters look only at that copy, under the profile's mutex. A write
 * goes through Update, which locks the file's folder, reads the file again, applies the change to
 * the fresh contents, replaces the file and only then swaps the copy and takes a new generation
 * number. Writes of another process are therefore kept, but show up in the getters only after a
 * successful write here or in a new Profile. ProcessProfile hands out one shared instance for the
 * current profile path.
 */
#include "platform/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <optional>
#include <sstream>
#include <variant>

#include "platform/device_paths.h"
#include "platform/file.h"
#include "platform/replace_file.h"
#include "platform/text.h"

namespace platform {

namespace {

using Value = ProfileValue;

// The tag after '=' decides the type when a line is read back. A changed tag would make ParseValue
// refuse the lines already in users' files.
constexpr std::string_view kDwordTag = "dword:";
constexpr std::string_view kStringTag = "sz:";
constexpr std::string_view kBinaryTag = "hex:";
// Characters a section name cannot hold: they would end its line or its brackets.
constexpr const char16_t* kSectionStops = u"[]\r\n";
// The leading ';' makes Parse pass over this line, and Serialize puts it at the top again, so it
// does not pile up.
constexpr std::string_view kHeader = "; Kavio settings: written by the program, every write replaces the file\n";

// Section and entry names match whatever their case: "Main" and "MAIN" are one section.
bool SameName(const std::u16string& a, LPCTSTR b) { return CString(a).CompareNoCase(b) == 0; }

// Escapes for quoted strings and names; `special` lists the characters that need one.
std::string Escape(const std::u16string& text, std::string_view special) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Works on UTF-8 bytes: those from 0x80 up pass unchanged, while control characters become
  // escapes, since a raw newline would end the entry's line. Byte 0x01 becomes \x01, from kHex[0]
  // and kHex[1].
  for (char c : Utf16ToUtf8(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (byte < 0x20 || byte == 0x7f)
      out += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
    else if (c == '\\' || special.find(c) != std::string_view::npos)
      out += std::string("\\") + c;
    else
      out += c;
  }
  return out;
}

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// Reads escaped text up to an unescaped `stop` (or the end when stop is 0); `pos` ends on it.
std::optional<std::string> Unescape(std::string_view line, size_t& pos, char stop) {
  std::string out;
  while (pos < line.size() && line[pos] != stop) {
    char c = line[pos++];
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character has nothing to escape, so the text is malformed.
    if (pos >= line.size()) return std::nullopt;
    c = line[pos++];
    if (c == 'n')
      out += '\n';
    else if (c == 'r')
      out += '\r';
    else if (c == 't')
      out += '\t';
    else if (c == 'x') {
      if (pos + 2 > line.size()) return std::nullopt;
      const auto hi = HexDigit(line[pos]), lo = HexDigit(line[pos + 1]);
      if (!hi || !lo) return std::nullopt;
      // For \x41 this gives 4 * 16 + 1 = 65, the letter A.
      out += static_cast<char>(*hi * 16 + *lo);
      pos += 2;
    } else {
      // Any other escaped character stands for itself, which undoes Escape whatever its `special`
      // list was.
      out += c;
    }
  }
  // With a stop character given, running out of text means it was missing. Success thus promises
  // that line[pos] is the stop, and ParseLine relies on that for its substr(pos + 1).
  if (stop && pos >= line.size()) return std::nullopt;
  return out;
}

std::optional<Value> ParseValue(std::string_view text) {
  if (text.starts_with(kDwordTag)) {
    text.remove_prefix(kDwordTag.size());
    DWORD number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole rest must be a decimal number that fits a DWORD; 12x or 4294967296 goes on to the
    // text case below.
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) return Value(number);
    // Not a number: kept as text, so that it reads as the default and survives untouched.
    return Value(Utf8ToUtf16(text));
  }
  if (text.starts_with(kStringTag)) {
    text.remove_prefix(kStringTag.size());
    if (text.size() < 2 || text.front() != '"') return std::nullopt;
    size_t pos = 1;
    const auto body = Unescape(text, pos, '"');
    // The closing quote must be the last character: "ab" with its quotes has size 4 and pos ends
    // at 3. Anything after the quote spoils the line.
    if (!body || pos + 1 != text.size()) return std::nullopt;
    return Value(Utf8ToUtf16(*body));
  }
  if (text.starts_with(kBinaryTag)) {
    text.remove_prefix(kBinaryTag.size());
    std::vector<BYTE> bytes;
    // Each byte takes three characters, two digits and a comma, with no comma needed after the
    // last. 0a,ff gives 10 at pos 0 and 255 at pos 3; an empty list gives an empty value.
    for (size_t pos = 0; pos < text.size(); pos += 3) {
      const auto hi = HexDigit(text[pos]);
      const auto lo = pos + 1 < text.size() ? HexDigit(text[pos + 1]) : std::nullopt;
      if (!hi || !lo || (pos + 2 < text.size() && text[pos + 2] != ',')) return std::nullopt;
      bytes.push_back(static_cast<BYTE>(*hi * 16 + *lo));
    }
    return Value(std::move(bytes));
  }
  return std::nullopt;
}

std::string FormatValue(const Value& value) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (const auto* number = std::get_if<DWORD>(&value)) return std::string(kDwordTag) + std::to_string(*number);
  if (const auto* text = std::get_if<std::u16string>(&value))
    return std::string(kStringTag) + "\"" + Escape(*text, "\"") + "\"";
  std::string out(kBinaryTag);
  for (BYTE b : std::get<std::vector<BYTE>>(value)) {
    // Longer than the tag alone means that a byte is already there, so a comma must come first.
    if (out.size() > kBinaryTag.size()) out += ',';
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// The whole file, or nothing when it cannot be read (a pipe, a folder or a device in its
// place among them, which would hold the start for good); a missing file reads as empty.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
  auto content = ReadRegularFile(file.c_str());
  // Looks at the errno left by ReadRegularFile, so no other call may come between. Reading a
  // missing file as empty lets the first write create it.
  if (!content && errno == ENOENT) return std::string();
  return content;
}

// An exclusive advisory lock on a folder, held by every write of a profile file in it. The
// folder, not the file: each write renames a new file over the old one, and a lock on the
// old one would not stop a write that opens the new one. Nor a lock file beside it, which
// would be one more file in the user's root.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder)
      : fd_(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // Waits until the lock is free, and a signal only restarts the wait. Any other error closes
    // the folder and leaves -1, which Held reports. Each lock opens the folder itself, so two
    // profiles in one process exclude each other as well.
    while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FolderLock() {
    // Closing the descriptor also releases the lock.
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Shared by all profiles, so that a generation never repeats in the process.
std::atomic<uint64_t> g_generations{0};

}  // namespace

// The file's contents in memory. Sections and entries stay in vectors, so a rewrite keeps the
// order in which they were read; lookups are linear.
struct Profile::Store {
  struct Entry {
    std::u16string name;
    Value value;
  };
  struct Section {
    std::u16string name;
    std::vector<Entry> entries;
  };
  std::vector<Section> sections;

  Section* FindSection(LPCTSTR name) {
    for (auto& s : sections)
      if (SameName(s.name, name)) return &s;
    return nullptr;
  }
  // A file may hold the same section twice. The search goes on into later ones of that name, and
  // the first match wins.
  const Value* Find(LPCTSTR section, LPCTSTR entry) const {
    for (const auto& s : sections) {
      if (!SameName(s.name, section)) continue;
      for (const auto& e : s.entries)
        if (SameName(e.name, entry)) return &e.value;
    }
    return nullptr;
  }
  void Set(LPCTSTR section, LPCTSTR entry, Value value) {
    Section* s = FindSection(section);
    // The pointer into `sections` holds only until that vector changes, so nothing may be added to
    // it before the loop below is done.
    if (!s) s = &sections.emplace_back(Section{section, {}});
    for (auto& e : s->entries) {
      if (SameName(e.name, entry)) {
        // Only the value changes; the entry keeps the spelling it was first stored with.
        e.value = std::move(value);
        return;
      }
    }
    s->entries.push_back(Entry{entry, std::move(value)});
  }
  void Remove(LPCTSTR section, LPCTSTR entry) {
    if (Section* s = FindSection(section))
      std::erase_if(s->entries, [&](const Entry& e) { return SameName(e.name, entry); });
  }
  void RemoveSection(LPCTSTR section) {
    std::erase_if(sections, [&](const Section& s) { return SameName(s.name, section); });
  }

  // Lines not of this format are skipped; the counts say how many lines read and how many
  // were skipped.
  static Store Parse(const std::string& content, int& readLines, int& skippedLines) {
    Store store;
    std::istringstream in(content);
    std::string line;
    while (std::getline(in, line)) {
      // Blank and comment lines count as neither read nor skipped, so a file of nothing else does
      // not look damaged to Update.
      if (line.empty() || line[0] == ';') continue;
      if (store.ParseLine(line))
        ++readLines;
      else
        ++skippedLines;
    }
    return store;
  }

  // Needs a line that is not empty, as Parse ensures. An entry belongs to the section read last,
  // so one before any section is refused.
  bool ParseLine(std::string_view line) {
    if (line[0] == '[') {
      // A lone "[" fails here too, so the size() - 2 below cannot wrap around.
      if (line.back() != ']') return false;
      sections.push_back(Section{Utf8ToUtf16(line.substr(1, line.size() - 2)), {}});
      return true;
    }
    if (sections.empty()) return false;
    size_t pos = 0;
    const auto name = Unescape(line, pos, '=');
    if (!name || name->empty()) return false;
    auto value = ParseValue(line.substr(pos + 1));
    if (!value) return false;
    sections.back().entries.push_back(Entry{Utf8ToUtf16(*name), std::move(*value)});
    return true;
  }

  std::string Serialize() const {
    std::string out(kHeader);
    for (const auto& s : sections) {
      out += "\n[" + Utf16ToUtf8(s.name) + "]\n";
      // An escaped '=' does not end the name on reading, and an escaped '[' at the start keeps the
      // line from being taken for a section.
      for (const auto& e : s.entries) out += Escape(e.name, "=[]") + "=" + FormatValue(e.value) + "\n";
    }
    return out;
  }
};

// Reads without the folder lock, as a rename shows either the old file or the new one. An
// unreadable file leaves the store empty, and nothing is written here.
Profile::Profile(std::filesystem::path file)
    : file_(std::move(file)), store_(std::make_unique<Store>()), generation_(++g_generations) {
  if (const auto content = ReadWholeFile(file_)) {
    int readLines = 0, skippedLines = 0;
    *store_ = Store::Parse(*content, readLines, skippedLines);
  }
}

// Defined here, where Store is a complete type, as deleting it through the unique_ptr requires.
Profile::~Profile() = default;

void Profile::SetRegistryKey(const CString& company, const CString& appName) {
  std::lock_guard lock(mutex_);
  base_ = u"Software\\" + company + u"\\" + appName + u"\\";
}

CString Profile::SectionPath(LPCTSTR section) const { return base_ + section; }

UINT Profile::GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue) const {
  std::lock_guard lock(mutex_);
  const Value* value = store_->Find(SectionPath(section), entry);
  const auto* number = value ? std::get_if<DWORD>(value) : nullptr;
  // A value of another type counts as missing. A stored -1 comes back as 4294967295, which is -1
  // again as an int.
  return number ? *number : static_cast<UINT>(defaultValue);
}

CString Profile::GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue) const {
  std::lock_guard lock(mutex_);
  const Value* value = store_->Find(SectionPath(section), entry);
  const auto* text = value ? std::get_if<std::u16string>(value) : nullptr;
  return text ? CString(*text) : CString(defaultValue);
}

BOOL Profile::GetProfileBinary(LPCTSTR section, LPCTSTR entry, std::vector<BYTE>& data) const {
  std::lock_guard lock(mutex_);
  const Value* value = store_->Find(SectionPath(section), entry);
  const auto* bytes = value ? std::get_if<std::vector<BYTE>>(value) : nullptr;
  if (!bytes) return FALSE;
  data = *bytes;
  return TRUE;
}

BOOL Profile::WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value) {
  std::lock_guard lock(mutex_);
  const CString path = SectionPath(section);
  return Update([&](Store& store) { store.Set(path, entry, Value(static_cast<DWORD>(value))); });
}

BOOL Profile::WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value) {
  std::lock_guard lock(mutex_);
  const CString path = SectionPath(section);
  // Section names are written without escapes, so a line break in one would split its line.
  // Refusing it before Update leaves the file untouched.
  if (path.FindOneOf(kSectionStops) >= 0) return FALSE;
  // A null entry removes the section of exactly this name, not those whose paths lie below it; a
  // null value removes just the entry.
  return Update([&](Store& store) {
    if (!entry)
      store.RemoveSection(path);
    else if (!value)
      store.Remove(path, entry);
    else
      store.Set(path, entry, Value(std::u16string(value)));
  });
}

BOOL Profile::WriteProfileBinary(LPCTSTR section, LPCTSTR entry, const BYTE* data, UINT size) {
  std::lock_guard lock(mutex_);
  const CString path = SectionPath(section);
  return Update([&](Store& store) { store.Set(path, entry, Value(std::vector<BYTE>(data, data + size))); });
}

// Takes the full section name, as SetValue and CreateSection do: base_ is not put in front.
std::optional<ProfileValue> Profile::GetValue(const CString& section, LPCTSTR entry) const {
  std::lock_guard lock(mutex_);
  const Value* value = store_->Find(section, entry);
  return value ? std::optional<ProfileValue>(*value) : std::nullopt;
}

BOOL Profile::SetValue(const CString& section, LPCTSTR entry, ProfileValue value) {
  std::lock_guard lock(mutex_);
  if (section.FindOneOf(kSectionStops) >= 0) return FALSE;
  return Update([&](Store& store) { store.Set(section, entry, value); });
}

BOOL Profile::CreateSection(const CString& section) {
  std::lock_guard lock(mutex_);
  if (section.FindOneOf(kSectionStops) >= 0) return FALSE;
  // An existing section is left as it is, yet the file is still rewritten and the generation moves
  // on.
  return Update([&](Store& store) {
    if (!store.FindSection(section)) store.sections.push_back(Store::Section{section.str(), {}});
  });
}

std::vector<CString> Profile::SectionNames() const {
  std::lock_guard lock(mutex_);
  std::vector<CString> names;
  names.reserve(store_->sections.size());
  for (const auto& s : store_->sections) names.emplace_back(s.name);
  return names;
}

uint64_t Profile::Generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

// Callers hold mutex_. On failure the copy in memory and the generation stay as they were.
BOOL Profile::Update(const std::function<void(Store&)>& change) {
  const FolderLock lock(file_.parent_path());
  if (!lock.Held()) return FALSE;
  // The user's file stays on the disk: as it is while it cannot be read, as a copy beside
  // it when nothing in it could be read.
  const auto content = ReadWholeFile(file_);
  if (!content) return FALSE;
  int readLines = 0, skippedLines = 0;
  Store next = Store::Parse(*content, readLines, skippedLines);
  // Three skipped lines and none read call for a copy first; an empty or missing file counts 0 and
  // 0 and does not.
  if (readLines == 0 && skippedLines > 0 && !KeepDamagedCopy(file_, *content)) return FALSE;
  change(next);
  if (!ReplaceFile(file_, next.Serialize())) return FALSE;
  *store_ = std::move(next);
  // Tells the registry code that its cached subkey names are out of date.
  generation_ = ++g_generations;
  return TRUE;
}

namespace {

std::mutex g_processProfileMutex;
std::unique_ptr<Profile> g_processProfile;

}  // namespace

// The path is asked for on each call, and a different one replaces the profile. The reference
// lasts only until such a change or ResetProcessProfile, so callers fetch it anew instead of
// keeping it.
Profile& ProcessProfile() {
  std::lock_guard lock(g_processProfileMutex);
  const std::filesystem::path file = ProfilePath();
  if (!g_processProfile || g_processProfile->File() != file) g_processProfile = std::make_unique<Profile>(file);
  return *g_processProfile;
}

void ResetProcessProfile() {
  std::lock_guard lock(g_processProfileMutex);
  g_processProfile.reset();
}

}  // namespace platform
