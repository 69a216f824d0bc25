// The position-sharing request object the main frame holds: one session (login, updates,
// end) on the family's secondary host.
#pragma once

#include "platform/data_connection.h"
#include "ui/afxwin.h"

class CLocatorRequest : public CCmdTarget {
 public:
  CLocatorRequest() = default;

  // 1 with the reply after its marker in `reply`; 0 after the failure's message was shown.
  int Login(const CString& path, CString& reply);
  // 1 when sent (with `readReply`, the reply is kept in Reply()); 0 after the message.
  int Send(const CString& path, int readReply);
  void EndRequest(int closeHandles, int releaseNow);
  void Close() { EndRequest(1, 1); }

  const CString& Reply() const { return reply_; }
  bool IsConnected() const { return connected_; }

 private:
  CString reply_;
  bool connected_ = false;
  platform::DataConnectionHandle connection_ = nullptr;
};
