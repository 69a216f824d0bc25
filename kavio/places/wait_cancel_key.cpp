/*
 * Places a Cancel button by offsets from the client area's far corner and tests messages for two
 * key-down codes.
 */
#include "places/wait_cancel_key.h"

namespace {

constexpr int kCancelWidth = 69;
constexpr int kCancelHeight = 31;
// Measured to the key's left edge: 75 less the width of 69 leaves a 6-pixel margin, as 37 less 31
// does below.
constexpr int kCancelRight = 75;
constexpr int kCancelBottom = 37;

}  // namespace

std::unique_ptr<CBitmapButton> PlaceWaitCancelKey(CDialog& dialog) {
  CRect client;
  dialog.GetClientRect(&client);
  auto key = std::make_unique<CBitmapButton>();
  key->AutoLoad(IDCANCEL, &dialog);
  key->MoveWindow(client.Width() - kCancelRight, client.Height() - kCancelBottom, kCancelWidth, kCancelHeight);
  return key;
}

bool PressesFocusedKey(const MSG& msg) {
  return msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_SPACE);
}
