// Stylus input as the view sees it, and the queue's guarantees.
#include <gtest/gtest.h>

#include <thread>

#include "test_app.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

constexpr int kTop = 26;  // the view starts under the top bar

std::vector<std::string> Logged(Host& h, const std::function<void()>& action) {
  h.Do([] { CallLog().clear(); });
  action();
  return h.Query<std::vector<std::string>>([] { return CallLog(); });
}

TEST(Input, StylusActionsArriveAsGdiMouseMessages) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    EXPECT_EQ(Logged(h, [&] { h.Tap(10, kTop + 20); }), (std::vector<std::string>{"down+ 10,20", "up 10,20"}));
    EXPECT_EQ(Logged(h, [&] { h.DoubleTap(30, kTop + 40); }),
              (std::vector<std::string>{"down+ 30,40", "up 30,40", "dblclk+ 30,40", "up 30,40"}));
    const auto drag = Logged(h, [&] { h.Drag(0, kTop, 100, kTop + 40); });
    ASSERT_GE(drag.size(), 3u);
    EXPECT_EQ(drag.front(), "down+ 0,0");
    EXPECT_EQ(drag[drag.size() - 2], "move+ 100,40");
    EXPECT_EQ(drag.back(), "up 100,40");
    const uint64_t before = h.Now();
    EXPECT_EQ(Logged(h, [&] { h.Hold(50, kTop + 50, 700); }), (std::vector<std::string>{"down+ 50,50", "up 50,50"}));
    EXPECT_EQ(h.Now(), before + 700);
  });
}

// A chain of posted messages runs to its end before the program counts as idle.
TEST(Queue, IdleWaitsForEveryPostedMessage) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    const auto log = Logged(h, [&] { h.Do([] { ActiveTestView()->PostMessage(WM_TEST_CHAIN, 100, 0); }); });
    EXPECT_EQ(log.size(), 100u);
  });
}

// A worker that posts to a window destroyed meanwhile touches nothing: the message is dropped.
TEST(Queue, PostFromAWorkerToADestroyedWindowIsDropped) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    HWND gone;
    h.Do([&] {
      auto* wnd = new CWnd;
      wnd->Create(nullptr, u"", WS_CHILD, CRect(0, 0, 5, 5), AfxGetMainWnd(), 9);
      gone = wnd->m_hWnd;
      delete wnd;
    });
    std::thread worker([gone] {
      for (int i = 0; i < 10; ++i) EXPECT_TRUE(PostMessage(gone, WM_COMMAND, 400, 0));
    });
    worker.join();
    EXPECT_TRUE(Logged(h, [&] { h.Do([] {}); }).empty());
    EXPECT_FALSE(h.Query<bool>([&] { return CWnd::FromHandle(gone) != nullptr; }));
  });
}

TEST(Screen, FullScreenHidesTheBarsAndWidensTheDesktop) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    EXPECT_EQ(h.Query<CRect>([] { return ui::VisibleDesktop(); }), CRect(0, 26, 240, 294));
    const COLORREF bar = h.Pixel(120, 2);
    h.Do([] { SHFullScreen(AfxGetMainWnd()->m_hWnd, SHFS_HIDETASKBAR); });
    EXPECT_EQ(h.Query<CRect>([] { return ui::VisibleDesktop(); }), CRect(0, 0, 240, 320));
    EXPECT_NE(h.Pixel(120, 2), bar);
    h.Do([] { SHFullScreen(AfxGetMainWnd()->m_hWnd, SHFS_SHOWTASKBAR); });
    EXPECT_EQ(h.Pixel(120, 2), bar);
  });
}

}  // namespace
