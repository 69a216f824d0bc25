// Loading shared libraries by their device names ("Module.dll").
//
// A name map turns the device name into a host file: the program names the libraries it
// ships at start ("Module.dll" is libModule.so in the program's own folder), as it names
// its title, so that the layer itself knows no product. An unknown name fails like a missing
// DLL.
// Loading uses dlopen (RTLD_NOW | RTLD_LOCAL), symbols are found by export name with
// dlsym, and FreeLibrary closes the library.
//
// A library with an exported `DllMain(HINSTANCE, DWORD reason, LPVOID)` hears of its first
// load (DLL_PROCESS_ATTACH, after dlopen) and of its last free (DLL_PROCESS_DETACH, before
// dlclose), as the device's loader tells it; an attach answered with FALSE fails the load.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

struct HINSTANCE__;
using HMODULE = HINSTANCE__*;
using HINSTANCE = HMODULE;
using FARPROC = void (*)();

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;

// The library's handle, or null (missing file, unknown name, load failure).
HMODULE LoadLibrary(LPCTSTR name);
// The export's address, or null.
FARPROC GetProcAddress(HMODULE module, LPCTSTR exportName);
// TRUE when the library was closed.
BOOL FreeLibrary(HMODULE module);

namespace platform {

// Names a library the program ships: `name` loads `file` from the program's own folder.
// Called at start, before the first LoadLibrary of the name.
void SetProgramLibrary(std::u16string_view name, std::string_view file);
// Points a device name at a host file (tests load their own builds); an empty path returns
// the name to the program's library of that name, and an unmapped name is unknown.
void SetLibraryPath(std::u16string_view name, const std::filesystem::path& hostPath);
// The host file that a device name loads, or nothing for an unknown name.
std::optional<std::filesystem::path> LibraryPath(std::u16string_view name);
// The device name that a loaded library was first loaded by ("Module.dll"), or nothing
// for a handle that LoadLibrary did not give or that was freed.
std::optional<std::u16string> LibraryDeviceName(HMODULE module);

}  // namespace platform
