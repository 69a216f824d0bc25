#include "platform/registry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "platform/profile.h"

namespace {

using platform::ProfileValue;

constexpr char16_t kSeparator = u'\\';
constexpr const char16_t* kMachinePrefix = u"HKLM";
// Characters that a key name cannot hold in the file.
constexpr const char16_t* kKeyNameStops = u"[]\r\n";

// A key: its root and its path below the root ("" for the root itself).
struct Key {
  bool machine = false;
  CString path;

  CString Section() const {
    if (!machine) return path;
    return path.IsEmpty() ? CString(kMachinePrefix) : CString(kMachinePrefix) + kSeparator + path;
  }
};

struct OpenKey {
  Key key;
  // The subkeys' names as of a generation of the profile, so that enumerating n subkeys
  // does not sort them n times.
  uint64_t generation = 0;
  std::vector<CString> subKeys;
};

// Handles count up and are never reused, so a handle closed twice stays invalid instead of
// closing a later key.
class HandleTable {
 public:
  HKEY Add(Key key) {
    std::lock_guard lock(mutex_);
    const uintptr_t handle = next_++;
    keys_.emplace(handle, OpenKey{std::move(key), 0, {}});
    return reinterpret_cast<HKEY>(handle);
  }
  bool Remove(HKEY handle) {
    std::lock_guard lock(mutex_);
    return keys_.erase(reinterpret_cast<uintptr_t>(handle)) > 0;
  }
  std::optional<Key> Find(HKEY handle) {
    if (handle == HKEY_CURRENT_USER) return Key{false, {}};
    if (handle == HKEY_LOCAL_MACHINE) return Key{true, {}};
    std::lock_guard lock(mutex_);
    const auto it = keys_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == keys_.end()) return std::nullopt;
    return it->second.key;
  }
  // The name of subkey `index` into `name`: ERROR_INVALID_HANDLE, ERROR_NO_MORE_ITEMS or
  // ERROR_SUCCESS. The names are made again when the profile changed.
  template <typename Make>
  LONG SubKey(HKEY handle, DWORD index, uint64_t generation, Make make, CString& name) {
    std::lock_guard lock(mutex_);
    const auto it = keys_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == keys_.end()) return ERROR_INVALID_HANDLE;
    OpenKey& open = it->second;
    if (open.generation != generation) {
      open.subKeys = make(open.key);
      open.generation = generation;
    }
    if (index >= open.subKeys.size()) return ERROR_NO_MORE_ITEMS;
    name = open.subKeys[index];
    return ERROR_SUCCESS;
  }

 private:
  // Above zero and far below the two predefined keys.
  static constexpr uintptr_t kFirstHandle = 0x100;
  std::mutex mutex_;
  std::map<uintptr_t, OpenKey> keys_;
  uintptr_t next_ = kFirstHandle;
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

bool StartsWithNoCase(const CString& text, const CString& prefix) {
  return text.GetLength() >= prefix.GetLength() && text.Left(prefix.GetLength()).CompareNoCase(prefix) == 0;
}

// `subKey` below `parent`, or nothing when it is not a key name: empty components, the
// characters the file cannot hold, or the machine keys' prefix as a user key.
std::optional<Key> Child(const Key& parent, LPCTSTR subKey) {
  const CString sub(subKey);
  if (sub.IsEmpty()) return parent;
  if (sub.FindOneOf(kKeyNameStops) >= 0 || sub[0] == kSeparator || sub[sub.GetLength() - 1] == kSeparator ||
      sub.Find(u"\\\\") >= 0) {
    return std::nullopt;
  }
  Key child{parent.machine, parent.path.IsEmpty() ? sub : parent.path + kSeparator + sub};
  if (!child.machine && StartsWithNoCase(child.path + kSeparator, CString(kMachinePrefix) + kSeparator)) {
    return std::nullopt;
  }
  return child;
}

// The sections below `key` start with this ("" below the user root).
CString PrefixBelow(const Key& key) {
  const CString section = key.Section();
  return section.IsEmpty() ? section : section + kSeparator;
}

bool IsBelow(const Key& key, const CString& section) {
  if (!key.machine && key.path.IsEmpty()) {
    const CString machine(kMachinePrefix);
    return !(section.CompareNoCase(machine) == 0 || StartsWithNoCase(section, machine + kSeparator));
  }
  return StartsWithNoCase(section, PrefixBelow(key));
}

// A key exists as a section of its own or as the path of one below it.
bool Exists(const Key& key) {
  if (key.path.IsEmpty()) return true;
  const CString section = key.Section();
  for (const CString& name : platform::ProcessProfile().SectionNames()) {
    if (name.CompareNoCase(section) == 0 || IsBelow(key, name)) return true;
  }
  return false;
}

// The direct subkeys' names, each once (the first spelling), in name order ignoring case.
std::vector<CString> MakeSubKeys(const Key& key) {
  const int skip = PrefixBelow(key).GetLength();
  std::vector<CString> names;
  for (const CString& section : platform::ProcessProfile().SectionNames()) {
    if (!IsBelow(key, section)) continue;
    const CString rest = section.Mid(skip);
    const int end = rest.Find(kSeparator);
    const CString name = end < 0 ? rest : rest.Left(end);
    if (!name.IsEmpty()) names.push_back(name);
  }
  const auto lessNoCase = [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; };
  std::stable_sort(names.begin(), names.end(), lessNoCase);
  names.erase(std::unique(names.begin(), names.end(),
                          [](const CString& a, const CString& b) { return a.CompareNoCase(b) == 0; }),
              names.end());
  return names;
}

std::vector<BYTE> BytesOf(const ProfileValue& value) {
  if (const auto* number = std::get_if<DWORD>(&value)) {
    std::vector<BYTE> bytes(sizeof(DWORD));
    std::memcpy(bytes.data(), number, sizeof(DWORD));
    return bytes;
  }
  if (const auto* text = std::get_if<std::u16string>(&value)) {
    std::vector<BYTE> bytes((text->size() + 1) * sizeof(char16_t));
    std::memcpy(bytes.data(), text->c_str(), bytes.size());
    return bytes;
  }
  return std::get<std::vector<BYTE>>(value);
}

DWORD TypeOf(const ProfileValue& value) {
  if (std::holds_alternative<DWORD>(value)) return REG_DWORD;
  if (std::holds_alternative<std::u16string>(value)) return REG_SZ;
  return REG_BINARY;
}

// The value that RegSetValueEx's arguments describe; a string ends at its first null.
std::optional<ProfileValue> ValueOf(DWORD type, const BYTE* data, DWORD size) {
  if (!data && size > 0) return std::nullopt;
  switch (type) {
    case REG_DWORD: {
      if (size != sizeof(DWORD)) return std::nullopt;
      DWORD number;
      std::memcpy(&number, data, sizeof number);
      return ProfileValue(number);
    }
    case REG_SZ: {
      std::u16string text(size / sizeof(char16_t), u'\0');
      if (!text.empty()) std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
      text.resize(std::min(text.size(), text.find(u'\0')));
      return ProfileValue(std::move(text));
    }
    case REG_BINARY: return ProfileValue(size ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>());
    default: return std::nullopt;
  }
}

LONG SubKeyOf(HKEY key, DWORD index, CString& name) {
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) {
    const auto names = MakeSubKeys(*Handles().Find(key));
    if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
    name = names[index];
    return ERROR_SUCCESS;
  }
  return Handles().SubKey(key, index, platform::ProcessProfile().Generation(), MakeSubKeys, name);
}

LONG OpenOrCreate(HKEY parent, LPCTSTR subKey, bool create, PHKEY result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  const auto key = Handles().Find(parent);
  if (!key) return ERROR_INVALID_HANDLE;
  const auto child = Child(*key, subKey);
  if (!child) return ERROR_INVALID_PARAMETER;
  DWORD how = REG_OPENED_EXISTING_KEY;
  if (!Exists(*child)) {
    if (!create) return ERROR_FILE_NOT_FOUND;
    if (!platform::ProcessProfile().CreateSection(child->Section())) return ERROR_ACCESS_DENIED;
    how = REG_CREATED_NEW_KEY;
  }
  if (disposition) *disposition = how;
  *result = Handles().Add(*child);
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyEx(HKEY key, LPCTSTR subKey, DWORD, REGSAM, PHKEY result) {
  return OpenOrCreate(key, subKey, false, result, nullptr);
}

LONG RegCreateKeyEx(HKEY key, LPCTSTR subKey, DWORD, LPTSTR, DWORD, REGSAM, void*, PHKEY result, DWORD* disposition) {
  return OpenOrCreate(key, subKey, true, result, disposition);
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPTSTR name, DWORD* nameLength, DWORD*, LPTSTR className, DWORD* classLength,
                  void*) {
  if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
  CString subKey;
  if (const LONG result = SubKeyOf(key, index, subKey); result != ERROR_SUCCESS) return result;
  const std::u16string& found = subKey.str();
  const DWORD room = *nameLength;
  *nameLength = static_cast<DWORD>(found.size());
  if (found.size() >= room) return ERROR_MORE_DATA;
  std::copy(found.begin(), found.end(), name);
  name[found.size()] = u'\0';
  // Keys have no class here.
  if (className && classLength && *classLength > 0) className[0] = u'\0';
  if (classLength) *classLength = 0;
  return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, LPCTSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  const auto open = Handles().Find(key);
  if (!open) return ERROR_INVALID_HANDLE;
  const auto value = platform::ProcessProfile().GetValue(open->Section(), valueName ? valueName : u"");
  if (!value) return ERROR_FILE_NOT_FOUND;
  const std::vector<BYTE> bytes = BytesOf(*value);
  if (type) *type = TypeOf(*value);
  if (!dataSize) return ERROR_SUCCESS;
  const DWORD room = *dataSize;
  *dataSize = static_cast<DWORD>(bytes.size());
  if (!data) return ERROR_SUCCESS;
  if (bytes.size() > room) return ERROR_MORE_DATA;
  std::copy(bytes.begin(), bytes.end(), data);
  return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, LPCTSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  const auto open = Handles().Find(key);
  if (!open) return ERROR_INVALID_HANDLE;
  // The file has no line for a value without a name.
  if (!valueName || !*valueName) return ERROR_INVALID_PARAMETER;
  auto value = ValueOf(type, data, dataSize);
  if (!value) return ERROR_INVALID_PARAMETER;
  if (!platform::ProcessProfile().SetValue(open->Section(), valueName, std::move(*value))) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  return Handles().Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
