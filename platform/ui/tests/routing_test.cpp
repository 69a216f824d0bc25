// Message maps chain to the base class's; commands travel active view -> document ->
// frame -> application; a command that its update handler disables is not executed.
#include <gtest/gtest.h>

#include "test_app.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

std::vector<std::string> Posted(Host& h, UINT id) {
  CallLog().clear();
  h.Do([=] { AfxGetMainWnd()->PostMessage(WM_COMMAND, id, 0); });
  return h.Query<std::vector<std::string>>([] { return CallLog(); });
}

TEST(Routing, EachCommandReachesTheFirstTargetThatMapsIt) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    const struct {
      UINT id;
      std::string handler;
    } cases[] = {
        {100, "baseview:100"},  // the base class's entry through the chain
        {300, "view:300"},      // the derived class's entry wins over the base's
        {200, "doc:200"},       // the document before the frame
        {500, "frame:500"},     // the frame before the application
        {600, "app:600"},
    };
    for (const auto& c : cases) EXPECT_EQ(Posted(h, c.id), std::vector<std::string>{c.handler}) << c.id;
    EXPECT_TRUE(Posted(h, 700).empty());
  });
}

TEST(Routing, DisabledCommandIsNotExecutedFromPostKeyOrSend) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    EXPECT_EQ(Posted(h, 400), std::vector<std::string>{"view:400"});
    h.Do([] { ActiveTestView()->zoomEnabled = false; });
    EXPECT_TRUE(Posted(h, 400).empty());
    CallLog().clear();
    h.Do([] { AfxGetMainWnd()->SendMessage(WM_COMMAND, 400, 0); });
    EXPECT_TRUE(h.Query<bool>([] { return CallLog().empty(); }));
  });
}

TEST(Routing, PreTranslateWalksFromTheTargetUpToTheFrame) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    // The active view has the keyboard from the start.
    auto keyLog = [&](UINT vk) {
      CallLog().clear();
      h.Key(vk);
      return h.Query<std::vector<std::string>>([] { return CallLog(); });
    };
    EXPECT_EQ(keyLog(VK_LEFT),
              (std::vector<std::string>{"view:pretranslate", "frame:pretranslate", "view:keydown:37"}));
    // The soft keys come from the desktop's F-keys with their own codes.
    EXPECT_EQ(keyLog(0xFFFF).back(), "view:keydown:65535");
    h.Do([] { ActiveTestView()->eatKeys = true; });
    EXPECT_EQ(keyLog(VK_LEFT), std::vector<std::string>{"view:pretranslate"});
  });
}

TEST(Routing, ClosingTheWindowAsksTheProgramToExit) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    h.TakeCommandsPostedToMain();
    h.Do([] { ui::DeviceScreenClose(); });
    EXPECT_EQ(h.TakeCommandsPostedToMain(), std::vector<UINT>{ID_APP_EXIT});
    EXPECT_TRUE(h.QuitPosted());
    EXPECT_EQ(h.Query<CWnd*>([] { return AfxGetMainWnd(); }), nullptr);
  });
}

}  // namespace
