// Module instances: their resources and device paths.
#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/text.h"
#include "win32_handles.h"

namespace {

constexpr const char* kResourcesExport = "AfxModuleResources";
constexpr std::u16string_view kModuleFolder = u"\\Windows\\";
constexpr std::u16string_view kProgramSuffix = u".exe";

// The running program as the device would name it: its file name with the device's suffix.
std::u16string ProgramDeviceName() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::u16string() : platform::Utf8ToUtf16(self.stem().string()) + std::u16string(kProgramSuffix);
}

}  // namespace

namespace ui {

const AfxResourceSet* ResourcesOf(HINSTANCE instance) {
  if (!instance) return AfxGetResources();
  // Only handles that LoadLibrary gave are looked into: dlsym on anything else is undefined.
  if (!platform::LibraryDeviceName(instance)) return nullptr;
  return static_cast<const AfxResourceSet*>(dlsym(instance, kResourcesExport));
}

}  // namespace ui

DWORD GetModuleFileName(HMODULE module, LPTSTR fileName, DWORD size) {
  const std::optional<std::u16string> name = module ? platform::LibraryDeviceName(module) : ProgramDeviceName();
  if (!name || name->empty() || !fileName || size == 0) return 0;
  const std::u16string path = std::u16string(kModuleFolder) + *name;
  const size_t length = std::min<size_t>(path.size(), size - 1);
  std::copy_n(path.begin(), length, fileName);
  fileName[length] = u'\0';
  return static_cast<DWORD>(length);
}
