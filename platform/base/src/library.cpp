#include "platform/library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/cstring.h"
#include "platform/text.h"

namespace {

std::mutex mutex;
std::map<CString, std::filesystem::path, std::less<>> overrides;

// The program's own libraries by device name: their host files beside the program. Made on
// first use, since a program names them from its application object's constructor, which
// may run before this file's objects are made.
std::map<CString, std::string, std::less<>>& ProgramLibraries() {
  static std::map<CString, std::string, std::less<>> libraries;
  return libraries;
}

// dlopen hands out one handle per file however often it is opened, so the entry counts the
// loads and the library hears only of the first and the last, as on the device.
struct LoadedLibrary {
  std::u16string deviceName;
  int loads = 0;
};
// Held while a library's entry runs, which may itself load or free libraries.
std::recursive_mutex loaderLock;
std::map<HMODULE, LoadedLibrary> loaded;

using DllEntry = BOOL (*)(HINSTANCE, DWORD, LPVOID);
constexpr const char* kEntryName = "DllMain";

BOOL CallEntry(HMODULE module, DWORD reason) {
  auto entry = reinterpret_cast<DllEntry>(dlsym(module, kEntryName));
  return entry ? entry(module, reason, nullptr) : TRUE;
}

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path();
}

// Device names are compared without regard to case, as the device's loader does.
CString Key(std::u16string_view name) {
  CString key(name.data(), static_cast<int>(name.size()));
  key.MakeLower();
  return key;
}

}  // namespace

namespace platform {

void SetProgramLibrary(std::u16string_view name, std::string_view file) {
  std::lock_guard lock(mutex);
  ProgramLibraries()[Key(name)] = file;
}

void SetLibraryPath(std::u16string_view name, const std::filesystem::path& hostPath) {
  std::lock_guard lock(mutex);
  if (hostPath.empty())
    overrides.erase(Key(name));
  else
    overrides[Key(name)] = hostPath;
}

std::optional<std::filesystem::path> LibraryPath(std::u16string_view name) {
  const CString key = Key(name);
  std::lock_guard lock(mutex);
  if (auto it = overrides.find(key); it != overrides.end()) return it->second;
  const auto& libraries = ProgramLibraries();
  if (auto it = libraries.find(key); it != libraries.end()) return ProgramFolder() / it->second;
  return std::nullopt;
}

std::optional<std::u16string> LibraryDeviceName(HMODULE module) {
  std::lock_guard lock(loaderLock);
  auto it = loaded.find(module);
  if (it == loaded.end()) return std::nullopt;
  return it->second.deviceName;
}

}  // namespace platform

HMODULE LoadLibrary(LPCTSTR name) {
  if (!name) return nullptr;
  const std::optional<std::filesystem::path> path = platform::LibraryPath(name);
  if (!path) return nullptr;
  auto module = static_cast<HMODULE>(dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!module) return nullptr;
  std::lock_guard lock(loaderLock);
  LoadedLibrary& entry = loaded[module];
  if (entry.loads == 0) {
    entry.deviceName = name;
    if (!CallEntry(module, DLL_PROCESS_ATTACH)) {
      loaded.erase(module);
      dlclose(module);
      return nullptr;
    }
  }
  ++entry.loads;
  return module;
}

FARPROC GetProcAddress(HMODULE module, LPCTSTR exportName) {
  if (!module || !exportName) return nullptr;
  const std::string symbol = platform::Utf16ToUtf8(exportName);
  return reinterpret_cast<FARPROC>(dlsym(module, symbol.c_str()));
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) return FALSE;
  {
    std::lock_guard lock(loaderLock);
    auto it = loaded.find(module);
    if (it != loaded.end() && --it->second.loads == 0) {
      CallEntry(module, DLL_PROCESS_DETACH);
      loaded.erase(module);
    }
  }
  return dlclose(module) == 0;
}
