/*
 * Reads the login from the profile on each call; even after the synchronous login command it
 * returns nothing, so a login just entered is found only by the next call.
 */
#include "places/online_login.h"

#include "frame/profile_settings.h"
#include "resources/resource.h"

namespace {

constexpr char16_t kUserSetting[] = u"Email_ID";
constexpr char16_t kPasswordSetting[] = u"Password";

}  // namespace

std::optional<OnlineLogin> TakeOnlineLogin(CWnd* frame) {
  CWinApp* app = AfxGetApp();
  OnlineLogin login{app->GetProfileString(kSettings, kUserSetting, u""),
                    app->GetProfileString(kSettings, kPasswordSetting, u"")};
  if (!login.user.IsEmpty() && !login.password.IsEmpty()) return login;
  if (frame) frame->SendMessage(WM_COMMAND, ID_LOGIN);
  return std::nullopt;
}
