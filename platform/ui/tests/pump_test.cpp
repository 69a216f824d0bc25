// Dispatching waiting messages from inside a handler that keeps the UI thread busy, and the
// progress bar control.
#include <gtest/gtest.h>

#include "test_app.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

constexpr UINT kWmLog = WM_USER + 40;
constexpr UINT kWmBusy = WM_USER + 41;

// The window's handlers all write to one log, so its order shows the order of dispatch. OnBusy
// runs PumpWaitingMessages inside itself, so OnLog and OnTimer entries can be added while OnBusy
// is still on the stack.
class BusyWindow : public CWnd {
 public:
  std::vector<std::string> log;
  bool stop = false;
  int passes = 0;

 protected:
  afx_msg LRESULT OnLog(WPARAM n, LPARAM) {
    log.push_back("msg" + std::to_string(n));
    return 0;
  }
  afx_msg void OnTimer(UINT_PTR id) { log.push_back("timer" + std::to_string(id)); }
  // Works until told to stop, dispatching three messages between pieces of work.
  afx_msg LRESULT OnBusy(WPARAM, LPARAM) {
    // The flag changes only in work that runs on this thread while the loop pumps. Without the
    // call to PumpWaitingMessages the loop would never see it and never end.
    while (!stop) {
      ++passes;
      PumpWaitingMessages(3);
    }
    // Added only after the loop has ended, so whatever was dispatched from inside the loop stands
    // before it in the log.
    log.push_back("busy done");
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BusyWindow, CWnd)
ON_MESSAGE(kWmLog, OnLog)
ON_MESSAGE(kWmBusy, OnBusy)
ON_WM_TIMER()
END_MESSAGE_MAP()

void Create(BusyWindow& wnd) { wnd.Create(nullptr, u"", WS_CHILD, CRect(0, 0, 10, 10), AfxGetMainWnd(), 1); }

TEST(Pump, DispatchesAtMostTheCountInQueueOrder) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    BusyWindow wnd;
    std::vector<std::string> seen;
    int dispatched = -1;
    h.Do([&] {
      Create(wnd);
      for (int i = 1; i <= 5; ++i) wnd.PostMessage(kWmLog, i);
      dispatched = PumpWaitingMessages(3);
      // The copy is taken in the same closure, before the program's own loop gets control back. It
      // therefore holds msg1 to msg3 only, while wnd.log later grows to five entries.
      seen = wnd.log;
    });
    EXPECT_EQ(dispatched, 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"msg1", "msg2", "msg3"}));
    // The rest is left to the loop.
    EXPECT_EQ(wnd.log.size(), 5u);
    h.Do([&] { wnd.DestroyWindow(); });
  });
}

TEST(Pump, ABusyHandlerStaysLiveForTimersAndTheHostOnTheManualClock) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    BusyWindow wnd;
    h.Do([&] {
      Create(wnd);
      wnd.SetTimer(7, 100);
      wnd.PostMessage(kWmBusy);
    });
    // The handler is still working; the host got its answer because the pump went idle.
    ASSERT_GT(h.Query<int>([&] { return wnd.passes; }), 0);
    // The 100 ms timer comes due at 100 and 200 within these 250 ms, which gives two "timer7"
    // entries; the third would be due at 300.
    h.Advance(250);
    // Posted before stop is set, so the nested pump dispatches it first and "msg9" precedes "busy
    // done".
    h.Do([&] { wnd.PostMessage(kWmLog, 9); });
    h.Do([&] { wnd.stop = true; });
    h.Do([&] { wnd.DestroyWindow(); });
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"timer7", "timer7", "msg9", "busy done"}));
  });
}

constexpr int kBarId = 1260;
const AfxControlTemplate kBarControls[] = {{AfxControlKind::Progress, kBarId, u"", 0, {6, 100, 234, 120}}};
const AfxDialogTemplate kBarDialog = {9001, u"Bar", DS_FULLSCREEN, {0, 0, 0, 0}, kBarControls, 1};

class BarDialog : public CDialog {
 public:
  // The dialog is handed its template directly, so this test does not have to install a resource
  // set with AfxSetResources.
  BarDialog() : CDialog(kBarDialog.id) { UseTemplate(&kBarDialog); }
  CProgressCtrl* Bar() { return static_cast<CProgressCtrl*>(GetDlgItem(kBarId)); }
};

TEST(ProgressBar, PositionStaysInsideTheRangeAndFillsFromTheLeft) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    // Static, so the closures without captures can use it. It points to a local of the closure
    // below and is valid only while DoModal runs.
    static BarDialog* dlg = nullptr;
    h.Do([] {
      BarDialog d;
      dlg = &d;
      d.DoModal();
      dlg = nullptr;
    });
    ASSERT_NE(dlg, nullptr);
    struct Case {
      int lower, upper, set, expected;
    };
    // Positions outside the range are moved to the nearer end: 140 in 0 to 100 gives 100, and 3 in
    // 10 to 20 gives 10.
    const Case cases[] = {{0, 100, 40, 40}, {0, 100, 140, 100}, {0, 100, -5, 0}, {10, 20, 15, 15}, {10, 20, 3, 10}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.set);
      const int pos = h.Query<int>([&] {
        dlg->Bar()->SetRange32(c.lower, c.upper);
        dlg->Bar()->SetPos(c.set);
        return dlg->Bar()->GetPos();
      });
      EXPECT_EQ(pos, c.expected);
    }
    h.Do([] {
      dlg->Bar()->SetRange(0, 100);
      dlg->Bar()->SetPos(50);
    });
    // Half filled: the left quarter differs from the right quarter.
    const Host::Capture screen = h.CaptureScreen();
    const CRect bar = h.ControlRect(kBarId);
    const int y = (bar.top + bar.bottom) / 2;
    // The bar is 228 wide by its template, so the two samples lie 57 pixels in from either end,
    // with the end of the fill at 50 of 100 between them.
    EXPECT_NE(screen.Pixel(bar.left + bar.Width() / 4, y), screen.Pixel(bar.right - bar.Width() / 4, y));
    h.Do([] { dlg->EndDialog(IDCANCEL); });
  });
}

}  // namespace
