/*
 * Imitates device shell calls on Linux: power status, key events, full-screen requests and program
 * starts. Calls other than the power query are first appended to a log that TakeDeviceCalls
 * drains, then passed to an installed sink or turned into a host process. Power status comes from
 * values set beforehand or, without them, from sysfs. StartProcessIn maps a device path to a host
 * file, spawns it and leaves a detached thread to collect its exit status.
 */
#include "platform/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/cstring.h"
#include "platform/device_paths.h"
#include "platform/text.h"

extern char** environ;

namespace {

// Guards the log, sinks, power values and both program maps below. It isn't recursive, so Record
// must not be called while it is held.
std::mutex g_mutex;
BYTE g_fixedAcLine = AC_LINE_UNKNOWN;
// What the device reports when it cannot tell the battery's state.
constexpr BYTE kBatteryUnknown = 0xFF;
BYTE g_batteryFlag = kBatteryUnknown;
BYTE g_batteryPercent = kBatteryUnknown;
std::function<void(BYTE, DWORD)> g_keySink;
std::function<BOOL(HWND, DWORD)> g_fullScreenSink;
std::vector<std::string> g_calls;

void Record(std::string call) {
  std::lock_guard lock(g_mutex);
  g_calls.push_back(std::move(call));
}

// Linux lists power supplies in sysfs: a "Mains" supply that is online means external
// power; a machine with no mains supply and no battery is a desktop on mains.
BYTE HostAcLine() {
  namespace fs = std::filesystem;
  bool mainsSeen = false, batterySeen = false;
  std::error_code ec;
  // The error_code forms keep a missing or unreadable directory from throwing. The loop then just
  // ends, and with nothing seen the result is AC_LINE_ONLINE.
  for (fs::directory_iterator it("/sys/class/power_supply", ec), end; !ec && it != end; it.increment(ec)) {
    std::string type, online;
    std::ifstream(it->path() / "type") >> type;
    if (type == "Mains") {
      mainsSeen = true;
      std::ifstream(it->path() / "online") >> online;
      if (online == "1") return AC_LINE_ONLINE;
    } else if (type == "Battery") {
      batterySeen = true;
    }
  }
  // Reached only when no mains supply read "1". A battery alone, or a mains supply whose online
  // file can't be read, therefore counts as offline.
  return mainsSeen || batterySeen ? AC_LINE_OFFLINE : AC_LINE_ONLINE;
}

}  // namespace

BOOL GetSystemPowerStatusEx(SYSTEM_POWER_STATUS_EX* status, BOOL) {
  if (!status) return FALSE;
  BYTE fixed;
  *status = {};
  {
    std::lock_guard lock(g_mutex);
    fixed = g_fixedAcLine;
    status->BatteryFlag = g_batteryFlag;
    status->BatteryLifePercent = g_batteryPercent;
  }
  // Runs after the lock is released, so the sysfs reads don't hold up other callers. A fixed value
  // skips them entirely.
  status->ACLineStatus = fixed != AC_LINE_UNKNOWN ? fixed : HostAcLine();
  return TRUE;
}

void keybd_event(BYTE vk, BYTE, DWORD flags, ULONG_PTR) {
  char text[48];
  // The longest text, "keybd_event 255 0xffffffff", has 26 characters and fits the buffer.
  std::snprintf(text, sizeof text, "keybd_event %u 0x%x", vk, flags);
  Record(text);
  std::function<void(BYTE, DWORD)> sink;
  {
    std::lock_guard lock(g_mutex);
    // Copied under the lock but called outside it, so a sink may itself call functions here that
    // take g_mutex.
    sink = g_keySink;
  }
  if (sink) sink(vk, flags);
}

BOOL SHFullScreen(HWND window, DWORD state) {
  Record("SHFullScreen " + std::to_string(window.id) + " " + std::to_string(state));
  std::function<BOOL(HWND, DWORD)> sink;
  {
    std::lock_guard lock(g_mutex);
    sink = g_fullScreenSink;
  }
  // Without a sink the request counts as granted.
  return sink ? sink(window, state) : TRUE;
}

namespace platform {

void SetPowerStatus(BYTE acLineStatus) { SetPowerStatus(acLineStatus, kBatteryUnknown, kBatteryUnknown); }

// AC_LINE_UNKNOWN hands the line status back to the host and discards the battery arguments:
// (AC_LINE_UNKNOWN, 1, 50) stores 0xFF for both.
void SetPowerStatus(BYTE acLineStatus, BYTE batteryFlag, BYTE batteryPercent) {
  std::lock_guard lock(g_mutex);
  g_fixedAcLine = acLineStatus;
  const bool host = acLineStatus == AC_LINE_UNKNOWN;
  g_batteryFlag = host ? kBatteryUnknown : batteryFlag;
  g_batteryPercent = host ? kBatteryUnknown : batteryPercent;
}

void SetKeyEventSink(std::function<void(BYTE, DWORD)> sink) {
  std::lock_guard lock(g_mutex);
  g_keySink = std::move(sink);
}

void SetFullScreenSink(std::function<BOOL(HWND, DWORD)> sink) {
  std::lock_guard lock(g_mutex);
  g_fullScreenSink = std::move(sink);
}

void RecordDeviceCall(std::string call) { Record(std::move(call)); }

// The call is logged even when nothing starts. Only "wmplayer.exe" can start, and only if
// KAVIO_MEDIA_PLAYER names a host program, which posix_spawnp looks up in PATH when it has no
// slash. TRUE means launched, not finished.
BOOL StartProcess(const std::string& program, const std::vector<std::string>& arguments) {
  std::string call = "StartProcess " + program;
  for (const std::string& a : arguments) call += " " + a;
  Record(std::move(call));
  const char* player = std::getenv("KAVIO_MEDIA_PLAYER");
  if (program != "wmplayer.exe" || !player || !*player) return FALSE;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(player));
  // These pointers borrow from the caller's strings, which stay alive until the spawn call
  // returns.
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawnp(&pid, player, nullptr, nullptr, argv.data(), environ) == 0 ? TRUE : FALSE;
}

std::vector<std::string> TakeDeviceCalls() {
  std::lock_guard lock(g_mutex);
  // Swaps in an empty log under the lock, so each recorded call is handed out once.
  return std::exchange(g_calls, {});
}

}  // namespace platform

namespace {

// Programs the device starts by path: the files beside the running program that the host
// named at its start, and the host paths tests point them at.
std::map<CString, std::string, std::less<>> g_installedPrograms;
std::map<CString, std::filesystem::path, std::less<>> g_programOverrides;

// Device paths are compared without regard to case, as the device's shell does.
CString ProgramKey(std::u16string_view devicePath) {
  CString key(devicePath);
  key.MakeLower();
  return key;
}

std::filesystem::path RunningProgramFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path();
}

std::optional<std::filesystem::path> ProgramHostPath(std::u16string_view devicePath) {
  const CString key = ProgramKey(devicePath);
  std::string fileName;
  {
    std::lock_guard lock(g_mutex);
    // An override wins over an installed program. A path in neither map gives nullopt, which makes
    // StartProcessIn fail.
    if (auto it = g_programOverrides.find(key); it != g_programOverrides.end()) return it->second;
    const auto installed = g_installedPrograms.find(key);
    if (installed == g_installedPrograms.end()) return std::nullopt;
    fileName = installed->second;
  }
  return RunningProgramFolder() / fileName;
}

// The started program lives on by itself; a thread of ours collects its exit status so
// that it leaves no zombie behind.
void ReapWhenDone(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    // Repeats only when a signal interrupts the wait; any other failure ends the thread.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

bool Spawn(const std::filesystem::path& program, const std::optional<std::string>& workingFolder) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  // The folder change happens in the child before the program runs, leaving this process's working
  // folder alone.
  bool ok = !workingFolder || posix_spawn_file_actions_addchdir_np(&actions, workingFolder->c_str()) == 0;
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  ok = ok && posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) == 0;
  // Reached whether or not the spawn worked, so the initialised actions are released on both
  // paths.
  posix_spawn_file_actions_destroy(&actions);
  if (ok) ReapWhenDone(pid);
  return ok;
}

}  // namespace

namespace platform {

BOOL StartProcessIn(LPCTSTR program, LPCTSTR folder) {
  const std::u16string_view devicePath = program ? program : u"";
  const std::u16string_view deviceFolder = folder ? folder : u"";
  Record("StartProcess " + Utf16ToUtf8(devicePath) + " in " + Utf16ToUtf8(deviceFolder));
  const std::optional<std::filesystem::path> host = ProgramHostPath(devicePath);
  if (!host) return FALSE;
  std::optional<std::string> workingFolder;
  // An empty folder leaves the child in this process's working folder, while one that has no host
  // path fails the start.
  if (!deviceFolder.empty()) {
    workingFolder = DeviceToHost(CString(deviceFolder));
    if (!workingFolder) return FALSE;
  }
  return Spawn(*host, workingFolder) ? TRUE : FALSE;
}

void SetInstalledProgram(std::u16string_view devicePath, const std::string& fileName) {
  std::lock_guard lock(g_mutex);
  g_installedPrograms[ProgramKey(devicePath)] = fileName;
}

void SetProgramPath(std::u16string_view devicePath, const std::filesystem::path& hostPath) {
  std::lock_guard lock(g_mutex);
  // An empty host path drops the override, so the installed entry, if there is one, applies again.
  if (hostPath.empty())
    g_programOverrides.erase(ProgramKey(devicePath));
  else
    g_programOverrides[ProgramKey(devicePath)] = hostPath;
}

}  // namespace platform
