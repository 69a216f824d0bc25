// The shell's execute call: the program of a device path, started with no argument in the
// host folder of the given device folder.
#include "platform/shell.h"
#include "ui/win32.h"

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) {
  if (!info || !info->lpFile) return FALSE;
  return platform::StartProcessIn(info->lpFile, info->lpDirectory);
}
