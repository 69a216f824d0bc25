// The position-sharing request object the main frame holds: one session (login, updates,
// end) on the family's secondary host.
#pragma once

#include <string_view>

#include "platform/data_connection.h"
#include "platform/http.h"
#include "ui/afxwin.h"

// A locator reply read as text: the server's message after "$ERROR|", else the text after
// the "$BRISEL" marker line (the whole text without one).
struct LocatorReply {
  bool serverError = false;
  CString text;
};
LocatorReply ReadLocatorReply(std::string_view reply);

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
  // Where the session chosen at login sends.
  platform::HttpBase base_;
  platform::DataConnectionHandle connection_ = nullptr;
};
