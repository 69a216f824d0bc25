#include "platform/library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/cstring.h"
#include "platform/text.h"

namespace {

// Device names of the libraries the program loads and their host files beside the program.
struct DefaultLibrary {
  const char16_t* name;
  const char* file;
};
constexpr DefaultLibrary kDefaults[] = {
    {u"PairixPPC.dll", "libPairix.so"},
};

std::mutex mutex;
std::map<CString, std::filesystem::path, std::less<>> overrides;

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

void SetLibraryPath(std::u16string_view name, const std::filesystem::path& hostPath) {
  std::lock_guard lock(mutex);
  if (hostPath.empty()) overrides.erase(Key(name));
  else overrides[Key(name)] = hostPath;
}

std::optional<std::filesystem::path> LibraryPath(std::u16string_view name) {
  const CString key = Key(name);
  {
    std::lock_guard lock(mutex);
    if (auto it = overrides.find(key); it != overrides.end()) return it->second;
  }
  for (const DefaultLibrary& d : kDefaults) {
    if (Key(d.name) == key) return ProgramFolder() / d.file;
  }
  return std::nullopt;
}

}  // namespace platform

HMODULE LoadLibrary(LPCTSTR name) {
  if (!name) return nullptr;
  const std::optional<std::filesystem::path> path = platform::LibraryPath(name);
  if (!path) return nullptr;
  return static_cast<HMODULE>(dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL));
}

FARPROC GetProcAddress(HMODULE module, LPCTSTR exportName) {
  if (!module || !exportName) return nullptr;
  const std::string symbol = platform::Utf16ToUtf8(exportName);
  return reinterpret_cast<FARPROC>(dlsym(module, symbol.c_str()));
}

BOOL FreeLibrary(HMODULE module) { return module && dlclose(module) == 0; }
