// The user's login to the online services, as the login dialog keeps it in the profile.
#pragma once

#include <optional>

#include "ui/afxwin.h"

struct OnlineLogin {
  CString user;
  CString password;
};

// The stored user name and password. When either is missing, `frame` is sent the login
// command instead, so that the user can give them, and nothing is returned.
std::optional<OnlineLogin> TakeOnlineLogin(CWnd* frame);
