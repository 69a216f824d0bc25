// Free space of a device folder, as the download code asks for it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/cstring.h"

namespace platform {

// Bytes available to this process (statvfs's f_bavail × f_frsize, 64-bit) on the file system
// of the device folder `directory` ("\", "\Storage Card"), and the total and free bytes of
// it; FALSE when the folder cannot be examined. Any out pointer may be null.
BOOL GetDiskFreeSpaceEx(LPCTSTR directory, uint64_t* freeToCaller, uint64_t* totalBytes, uint64_t* totalFree);

// Tests fix the figure every call reports as available (nothing: the real one again).
void SetFreeSpaceForTests(std::optional<uint64_t> bytes);

}  // namespace platform
