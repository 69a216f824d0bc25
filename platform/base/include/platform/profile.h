// Profile settings (the registry of the device) kept in one INI file.
//
// A section is a full key path ("[Software\Brisel\Kavio\Settings]"). Values are typed:
//   Name=dword:4800    Name=sz:"COM1:"    Name=hex:01,ff
// Strings are UTF-8 inside quotes with the escapes \\ \" \n \r \t \xHH; names escape
// the same characters plus '=' and brackets. Section and value names are compared without
// regard to letter case and keep the spelling of their first writing. The file is read
// once; each write replaces it atomically (platform/replace_file.h). A line that does not
// read is skipped and left out of the next write; a file of which no line reads is kept
// beside it as "<file>.damaged" before the first write replaces it. A file that exists but
// cannot be read gives the defaults and is never replaced (writes return FALSE).
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/cstring.h"

namespace platform {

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

 private:
  struct Store;
  BOOL Commit(const Store& next);

  std::filesystem::path file_;
  CString base_;
  mutable std::mutex mutex_;
  std::unique_ptr<Store> store_;
  // Set when the file could not be read, so that it is never replaced.
  bool unreadable_ = false;
  // The bytes of a file of which nothing read, until a copy of them is kept.
  std::optional<std::string> damaged_;
};

}  // namespace platform
