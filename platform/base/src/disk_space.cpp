/*
 * Reports free and total space for a device folder from statvfs, unless a fixed free figure has
 * been set, which then decides the answer.
 */
#include "platform/disk_space.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <mutex>

#include "platform/device_paths.h"

namespace platform {
namespace {

std::mutex g_overrideMutex;
std::optional<uint64_t> g_freeOverride;

// Lets callers pass null for figures they do not want.
void Put(uint64_t* out, uint64_t value) {
  if (out) *out = value;
}

}  // namespace

void SetFreeSpaceForTests(std::optional<uint64_t> bytes) {
  std::lock_guard lock(g_overrideMutex);
  g_freeOverride = bytes;
}

BOOL GetDiskFreeSpaceEx(LPCTSTR directory, uint64_t* freeToCaller, uint64_t* totalBytes, uint64_t* totalFree) {
  std::optional<uint64_t> fixed;
  {
    std::lock_guard lock(g_overrideMutex);
    // Copied out so that the lock is not held during the file system calls below.
    fixed = g_freeOverride;
  }
  const std::optional<std::string> host = DeviceToHost(CString(directory));
  struct statvfs figures {};
  const bool examined = host && ::statvfs(host->c_str(), &figures) == 0;
  if (!examined && !fixed) return FALSE;
  // The block counts are in units of f_frsize, so they are scaled by it.
  const uint64_t unit = examined ? figures.f_frsize : 0;
  const uint64_t total = examined ? static_cast<uint64_t>(figures.f_blocks) * unit : 0;
  if (fixed) {
    // A fixed figure stands whatever the folder: tests of a full card need no real one.
    Put(freeToCaller, *fixed);
    Put(totalFree, *fixed);
    // Keeps the total from falling below the free figure; for a folder that could not be examined
    // both are equal.
    Put(totalBytes, std::max(total, *fixed));
    return TRUE;
  }
  // f_bavail leaves out blocks reserved for privileged users, while f_bfree counts them.
  Put(freeToCaller, static_cast<uint64_t>(figures.f_bavail) * unit);
  Put(totalFree, static_cast<uint64_t>(figures.f_bfree) * unit);
  Put(totalBytes, total);
  return TRUE;
}

}  // namespace platform
