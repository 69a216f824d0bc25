// The user's own files in "\My Documents\": read whole up to a bound, replaced whole, and a
// damaged one kept beside itself. The messages the places commands share live here too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/cstring.h"

namespace kavio {

inline constexpr char16_t kMyDocumentsFolder[] = u"\\My Documents\\";

inline constexpr char16_t kCreateFileError[] = u"Create File Error";
inline constexpr char16_t kOpenFileError[] = u"Open File Error";
inline constexpr char16_t kFavoritesDatabaseError[] = u"Favorites database ERROR.";

enum class UserFileStatus {
  kRead,
  kMissing,
  kTooLarge,    // more than the reader's bound: not read, kept as it is
  kUnreadable,  // a folder, a pipe, a device, a dangling link, or it cannot be opened or read
};

struct UserFile {
  UserFileStatus status = UserFileStatus::kMissing;
  std::string bytes;
};

// The whole file when it holds at most maxBytes.
UserFile ReadUserFile(const CString& devicePath, std::size_t maxBytes);

// The first maxBytes bytes of the file (all of a shorter one).
UserFile ReadUserFilePrefix(const CString& devicePath, std::size_t maxBytes);

// TRUE when a file (not a folder) of that path exists.
bool UserFileExists(const CString& devicePath);

// Replaces the file whole, or leaves the old one byte for byte: false when it could not
// be written (a missing or read-only folder, a full disk).
bool ReplaceUserFile(const CString& devicePath, std::string_view bytes);

// Keeps a damaged file whole beside it ("<name>.damaged", a number added when that
// exists), whatever its size, also beyond what its reader reads: false when no copy could
// be written.
bool KeepDamagedUserFile(const CString& devicePath);

// name + " already exists. \r\n\r\nOverwrite?"
CString OverwriteQuestion(const CString& name);

}  // namespace kavio
