#include "platform/shell.h"

#include <spawn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <utility>

extern char** environ;

namespace {

std::mutex g_mutex;
BYTE g_fixedAcLine = AC_LINE_UNKNOWN;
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
  return mainsSeen || batterySeen ? AC_LINE_OFFLINE : AC_LINE_ONLINE;
}

}  // namespace

BOOL GetSystemPowerStatusEx(SYSTEM_POWER_STATUS_EX* status, BOOL) {
  BYTE fixed;
  {
    std::lock_guard lock(g_mutex);
    fixed = g_fixedAcLine;
  }
  *status = {};
  status->ACLineStatus = fixed != AC_LINE_UNKNOWN ? fixed : HostAcLine();
  status->BatteryFlag = 0xFF;
  status->BatteryLifePercent = 0xFF;
  return TRUE;
}

void keybd_event(BYTE vk, BYTE, DWORD flags, ULONG_PTR) {
  char text[48];
  std::snprintf(text, sizeof text, "keybd_event %u 0x%x", vk, flags);
  Record(text);
  std::function<void(BYTE, DWORD)> sink;
  {
    std::lock_guard lock(g_mutex);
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
  return sink ? sink(window, state) : TRUE;
}

namespace platform {

void SetPowerStatus(BYTE acLineStatus) {
  std::lock_guard lock(g_mutex);
  g_fixedAcLine = acLineStatus;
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

BOOL StartProcess(const std::string& program, const std::vector<std::string>& arguments) {
  std::string call = "StartProcess " + program;
  for (const std::string& a : arguments) call += " " + a;
  Record(std::move(call));
  const char* player = std::getenv("KAVIO_MEDIA_PLAYER");
  if (program != "wmplayer.exe" || !player || !*player) return FALSE;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(player));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawnp(&pid, player, nullptr, nullptr, argv.data(), environ) == 0 ? TRUE : FALSE;
}

std::vector<std::string> TakeDeviceCalls() {
  std::lock_guard lock(g_mutex);
  return std::exchange(g_calls, {});
}

}  // namespace platform
