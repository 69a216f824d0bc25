// The position-sharing request object that the main frame holds. Until position sharing
// is built it is constructed empty: no reply, no connection.
#pragma once

#include "ui/afxwin.h"

class CLocatorRequest : public CCmdTarget {
 public:
  CLocatorRequest() = default;
  const CString& Reply() const { return reply_; }
  bool IsConnected() const { return connected_; }

 private:
  CString reply_;
  bool connected_ = false;
};
