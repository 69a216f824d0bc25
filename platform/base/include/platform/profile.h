// Profile settings (the registry of the device) kept in one INI file.
//
// A section is a full key path ("[Software\Brisel\Kavio\Settings]"). Values are typed:
//   Name=dword:4800    Name=sz:"COM1:"    Name=hex:01,ff
// Strings are UTF-8 inside quotes with the escapes \\ \" \n \r \t \xHH; names escape
// the same characters plus '=' and brackets. Section and value names are compared without
// regard to letter case and keep the spelling of their first writing. Reads use the copy in
// memory. Other processes write the same file (the home screen and the program), so each
// write takes an exclusive lock on the file's folder, reads the file as it is now, applies
// its one change, replaces the file atomically (platform/replace_file.h) and keeps the
// result as the copy in memory: no process undoes another's values. A line that does not
// read is skipped and left out of the write; a file of which no line reads is kept beside
// it as "<file>.damaged" before a write replaces it. A file that exists but cannot be read
// gives the defaults and is never replaced (writes return FALSE).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/cstring.h"

namespace platform {

// A typed value: REG_DWORD, REG_SZ or REG_BINARY.
using ProfileValue = std::variant<DWORD, std::u16string, std::vector<BYTE>>;

class Profile {
 public:
  explicit Profile(std::filesystem::path file);
  ~Profile();

  // After SetRegistryKey("Brisel", "Kavio") section "Settings" is the key
  // Software\Brisel\Kavio\Settings; before it, sections are used as given.
  void SetRegistryKey(const CString& company, const CString& appName);
  CString SectionPath(LPCTSTR section) const;

  // A missing value, or one of another type, gives the default.
  UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue) const;
  CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr) const;
  BOOL GetProfileBinary(LPCTSTR section, LPCTSTR entry, std::vector<BYTE>& data) const;

  // FALSE when the file could not be written; the setting then keeps its old value.
  // A null entry removes the whole section, a null string value removes the entry.
  BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value);
  BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
  BOOL WriteProfileBinary(LPCTSTR section, LPCTSTR entry, const BYTE* data, UINT size);

  const std::filesystem::path& File() const { return file_; }

  // The same on whole section paths (keys), for the registry calls.
  std::optional<ProfileValue> GetValue(const CString& section, LPCTSTR entry) const;
  BOOL SetValue(const CString& section, LPCTSTR entry, ProfileValue value);
  // Adds an empty section unless the file has it already.
  BOOL CreateSection(const CString& section);
  std::vector<CString> SectionNames() const;
  // Changes with every change of the copy in memory, in any profile of the process.
  uint64_t Generation() const;

 private:
  struct Store;
  // Applies `change` to the file as it is now, under the file lock.
  BOOL Update(const std::function<void(Store&)>& change);

  std::filesystem::path file_;
  CString base_;
  mutable std::mutex mutex_;
  std::unique_ptr<Store> store_;
  uint64_t generation_ = 0;
};

// The process's one profile, on ProfilePath(): the program's settings (CWinApp) and the
// registry calls share it. A change of the data root gives a profile on the new root.
Profile& ProcessProfile();
// Forgets it, so that the next ProcessProfile() reads the file again.
void ResetProcessProfile();

}  // namespace platform
