// Work buffers of the text and file code, and the two device helpers.
#include <cstdint>
#include <cstdlib>

#include "message_box.h"
#include "utility.h"

namespace {

// Every buffer gets this much room past its size for terminators.
constexpr size_t kBufferSlack = 5;
constexpr char16_t kOutOfMemory[] = u"Insufficient memory";
constexpr int kFullScreenMode = 2;

// free accepts null, so releasing twice does no harm, but the pointer must be null or come from
// malloc.
void Release(char** buffer) {
  std::free(*buffer);
  *buffer = nullptr;
}

// One allocation without a message.
bool Allocate(char** buffer, size_t bytes) {
  // The old block goes before the new one is requested, so its contents are lost and the two never
  // take up memory together.
  Release(buffer);
  *buffer = static_cast<char*>(std::malloc(bytes));
  return *buffer != nullptr;
}

BOOL ReportOutOfMemory() {
  ShowMessageBox(kOutOfMemory, 1, 1, 0);
  return FALSE;
}

}  // namespace

BOOL ReallocBuffer(char** buffer, size_t size) {
  // Without this check the sum below would wrap: SIZE_MAX - 4 plus 5 gives 0.
  if (size > SIZE_MAX - kBufferSlack) {
    Release(buffer);
    return ReportOutOfMemory();
  }
  return Allocate(buffer, size + kBufferSlack) ? TRUE : ReportOutOfMemory();
}

BOOL AllocWorkBuffers(char** small, char** large1, char** large2) {
  FreeWorkBuffers(small, large1, large2);
  if (Allocate(small, kWorkBufferSmall) && Allocate(large1, kWorkBufferLarge) && Allocate(large2, kWorkBufferLarge))
    return TRUE;
  // All or nothing: a failure part way also frees the buffers already obtained, leaving three null
  // pointers.
  FreeWorkBuffers(small, large1, large2);
  return ReportOutOfMemory();
}

void FreeWorkBuffers(char** small, char** large1, char** large2) {
  Release(small);
  Release(large1);
  Release(large2);
}

BOOL KeepAwakeOnExternalPower() {
  SYSTEM_POWER_STATUS_EX status;
  if (!GetSystemPowerStatusEx(&status, TRUE) || status.ACLineStatus != AC_LINE_ONLINE) return FALSE;
  keybd_event(VK_SHIFT, 0, KEYEVENTF_SILENT, 0);
  // The release pairs with the press, so Shift is not left held down.
  keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
  return TRUE;
}

void ApplyShellScreenMode(HWND window) { SHFullScreen(window, kFullScreenMode); }
