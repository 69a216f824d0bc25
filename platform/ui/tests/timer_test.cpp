// Timers on the manual clock: due order, killing, and the UI thread's Sleep.
#include <gtest/gtest.h>

#include "test_app.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

struct Tick {
  UINT_PTR id;
  DWORD at;
  friend bool operator==(const Tick&, const Tick&) = default;
};

// The list outlives a single test, so each test clears it before it sets a timer.
std::vector<Tick>& Ticks() {
  static std::vector<Tick> ticks;
  return ticks;
}

class TimerWindow : public CWnd {
 public:
  UINT_PTR killAfterFirst = 0;

 protected:
  afx_msg void OnTimer(UINT_PTR id) {
    Ticks().push_back({id, GetTickCount()});
    // Timer 3 is killed from its own handler and so appears once, at 20, instead of again at 40,
    // 60, 80 and 100.
    if (id == killAfterFirst) KillTimer(id);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TimerWindow, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(Timers, FireInDueOrderWithTheClockAtTheirDueTime) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    TimerWindow wnd;
    Ticks().clear();
    h.Do([&] {
      wnd.Create(nullptr, u"", WS_CHILD, CRect(0, 0, 10, 10), AfxGetMainWnd(), 1);
      wnd.SetTimer(1, 30);
      wnd.SetTimer(2, 50);
      wnd.SetTimer(3, 20);
      wnd.killAfterFirst = 3;
    });
    // The manual clock has not moved since the timers were set, so this is also the time their
    // periods count from.
    const DWORD start = h.Query<DWORD>([] { return GetTickCount(); });
    h.Advance(100);
    // Times relative to start: timer 1 every 30 ms, timer 2 every 50 ms. The tick due exactly at
    // 100 is included.
    std::vector<Tick> expected = {{3, 20}, {1, 30}, {2, 50}, {1, 60}, {1, 90}, {2, 100}};
    for (Tick& t : expected) t.at += start;
    EXPECT_EQ(Ticks(), expected);
    EXPECT_EQ(h.Now(), start + 100u);
    h.Do([&] { wnd.DestroyWindow(); });
  });
}

TEST(Timers, SleepOnTheUiThreadMovesTimeAndDueTimersFireOnce) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    TimerWindow wnd;
    Ticks().clear();
    h.Do([&] {
      wnd.Create(nullptr, u"", WS_CHILD, CRect(0, 0, 10, 10), AfxGetMainWnd(), 1);
      wnd.SetTimer(1, 100);
    });
    const DWORD start = h.Query<DWORD>([] { return GetTickCount(); });
    h.Do([] { Sleep(450); });  // the UI thread is blocked for 450 ms of program time
    // The due times 100, 200, 300 and 400 all passed during the sleep, yet they give one tick,
    // stamped 450.
    ASSERT_EQ(Ticks().size(), 1u);
    EXPECT_EQ(Ticks()[0].at, start + 450);
    h.Advance(100);
    ASSERT_EQ(Ticks().size(), 2u);
    // The next period counts from the late tick: 450 + 100 = 550, not 500.
    EXPECT_EQ(Ticks()[1].at, start + 550);
    h.Do([&] { wnd.KillTimer(1); });
    h.Advance(1000);
    // Ten more periods pass without a tick once the timer is killed.
    EXPECT_EQ(Ticks().size(), 2u);
    h.Do([&] { wnd.DestroyWindow(); });
  });
}

}  // namespace
