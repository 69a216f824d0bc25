#include "fake_message_box.h"

#include "frame/message_box.h"

std::vector<CString>& ShownMessages() {
  static std::vector<CString> shown;
  return shown;
}

int ShowMessageBox(LPCTSTR text, int, int, int) {
  ShownMessages().emplace_back(text);
  return 1;
}

int AskYesNo(LPCTSTR text, int) {
  ShownMessages().emplace_back(text);
  return 1;
}

// Lets the buffer tests see a failed allocation instead of an abort.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
