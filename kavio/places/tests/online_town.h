// The sample town with a user logged in to the online services, which a loopback server plays,
// as the walks of those services set it up; and a service's button on the touch menu.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "loopback_server.h"
#include "platform/http.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"

namespace onlinetown {

// The password "secret" under the services' key, as the requests carry it.
inline constexpr char kEncipheredSecret[] = "C1D89BA16357";
// The touch menu's pages; the services' buttons are on the last.
inline constexpr int kTouchMenuPages = 4;
// Request time-outs short enough for a walk, long enough for a loaded machine.
inline constexpr int kTimeoutMs = 2000;
// The map view's menu button, from the view's bottom left corner.
inline constexpr int kMenuButtonRight = 30;
inline constexpr int kMenuButtonUp = 24;

// The profile's settings section with `user` logged in, the password "secret".
inline std::string LoggedInSettings(const std::string& user) {
  return "[Software\\Brisel\\Kavio\\Settings]\nEmail_ID=sz:\"" + user + "\"\nPassword=sz:\"secret\"\n";
}

// The settings that send both servers' requests to `server`.
inline std::string BothServersAt(const loopback::Server& server) {
  const std::string address = "\"127.0.0.1:" + std::to_string(server.Port()) + "\"\n";
  return "OnlinePrimary0=sz:" + address + "OnlineSecondary0=sz:" + address;
}

// The town with `user` logged in and both servers on the loopback server.
struct LoggedInTown {
  explicit LoggedInTown(const std::string& user) {
    platform::SetHttpTimeouts({kTimeoutMs, kTimeoutMs});
    std::ofstream(town.root.Path() / "registry.ini") << LoggedInSettings(user) << BothServersAt(server);
  }
  std::filesystem::path Documents() const { return town.root.Path() / "My Documents"; }

  kaviotest::SampleTown town;
  loopback::Server server;
};

// A service from the touch menu: the map's menu button, the pages turned (the menu opens on
// the page last used) until the item `item` reads `label`, then that item.
inline void FromTouchMenu(testhost::Host& h, const CString& label, int item) {
  const CRect client = h.Query<CRect>([] {
    CRect r;
    GetMainFrame()->MapView()->GetClientRect(r);
    GetMainFrame()->MapView()->ClientToScreen(r);
    return r;
  });
  h.Tap(client.left + kMenuButtonRight, client.bottom - kMenuButtonUp);
  ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
  for (int page = 0; page < kTouchMenuPages && h.ControlText(item) != label; ++page) h.Tap(h.ControlCentre(IDOK));
  ASSERT_EQ(h.ControlText(item), label);
  h.Tap(h.ControlCentre(item));
}

}  // namespace onlinetown
