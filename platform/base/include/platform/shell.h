// Stand-ins for the handheld's shell and device calls that have no meaning on a desktop:
// power status, synthetic keys and the shell's full-screen call. Each call is recorded,
// so that tests can see it; the UI layer installs the sinks that act on it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

constexpr BYTE AC_LINE_OFFLINE = 0;
constexpr BYTE AC_LINE_ONLINE = 1;
constexpr BYTE AC_LINE_UNKNOWN = 0xFF;

struct SYSTEM_POWER_STATUS_EX {
  BYTE ACLineStatus;
  BYTE BatteryFlag;
  BYTE BatteryLifePercent;
};

constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
constexpr DWORD KEYEVENTF_SILENT = 0x0004;
constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
constexpr BYTE VK_SHIFT = 0x10;

// The host's mains state (the desktop counts as on mains unless it reports a battery
// running alone), or the state set by SetPowerStatus.
BOOL GetSystemPowerStatusEx(SYSTEM_POWER_STATUS_EX* status, BOOL update);
void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extraInfo);
BOOL SHFullScreen(HWND window, DWORD state);

namespace platform {

// Tests fix the power status; AC_LINE_UNKNOWN returns to the host's.
void SetPowerStatus(BYTE acLineStatus);
// The same with the battery: its flag word (8 is charging) and its percentage.
void SetPowerStatus(BYTE acLineStatus, BYTE batteryFlag, BYTE batteryPercent);

// Installed by the UI layer: a synthetic key event, the full-screen call.
void SetKeyEventSink(std::function<void(BYTE vk, DWORD flags)> sink);
void SetFullScreenSink(std::function<BOOL(HWND, DWORD)> sink);

// Starts a program with one argument vector (no shell): "wmplayer.exe" is the media player
// named by $KAVIO_MEDIA_PLAYER, without which nothing is started. Each call is recorded as
// "StartProcess <program> <argument>...". TRUE when a process was started.
BOOL StartProcess(const std::string& program, const std::vector<std::string>& arguments);

// Starts the program of a device path with no argument, in the host folder of the device
// folder `folder`: the installed program that the host named for that path (SetInstalledProgram),
// or where a test pointed it (SetProgramPath). Recorded as "StartProcess <device path> in
// <folder>". TRUE when a process was started.
BOOL StartProcessIn(LPCTSTR program, LPCTSTR folder);
// At the host's start: the device path names the file `fileName` beside the running program
// (the product's installed program, which the layer does not know by itself).
void SetInstalledProgram(std::u16string_view devicePath, const std::string& fileName);
// Points a program's device path at a host file; an empty path returns it to the installed one.
void SetProgramPath(std::u16string_view devicePath, const std::filesystem::path& hostPath);

// Adds a stand-in's call to the record (the UI layer's stand-ins use it).
void RecordDeviceCall(std::string call);

// Recorded calls, oldest first, e.g. "keybd_event 16 0x4", "SHFullScreen 7 2";
// TakeDeviceCalls empties the record.
std::vector<std::string> TakeDeviceCalls();

}  // namespace platform
