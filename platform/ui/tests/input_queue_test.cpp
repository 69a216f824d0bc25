// Stylus input as the view sees it, and the queue's guarantees.
#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <thread>

#include "internal.h"
#include "test_app.h"
#include "testhost/host.h"
#include "ui/device.h"

// Qt's entry point for keys from the window system.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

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

// A quick second tap where a tap has just closed a dialog is the window's first tap, not
// the second half of a double tap.
TEST(Input, DoubleTapBelongsToOneWindow) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    h.Do([] { AfxMessageBox(u"Saved."); });
    ASSERT_EQ(h.ModalDepth(), 1u);
    const CPoint ok = h.ControlCentre(IDOK);
    const auto log = Logged(h, [&] { h.DoubleTap(ok.x, ok.y); });
    EXPECT_EQ(h.ModalDepth(), 0u);
    const std::string at = std::to_string(ok.x) + "," + std::to_string(ok.y - kTop);
    EXPECT_EQ(log, (std::vector<std::string>{"down+ " + at, "up " + at}));
  });
}

// Every key the program acts on, pressed on the desktop's keyboard, reaches the view with
// the device's key code.
TEST(Input, KeyboardKeysArriveAsTheDeviceKeyCodes) {
  const struct {
    int qtKey;
    UINT vk;
  } keys[] = {
      {Qt::Key_Left, VK_LEFT},       {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},
      {Qt::Key_Down, VK_DOWN},       {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},
      {Qt::Key_PageUp, VK_PRIOR},    {Qt::Key_PageDown, VK_NEXT},   {Qt::Key_Plus, VK_OEM_PLUS},
      {Qt::Key_Minus, VK_OEM_MINUS}, {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Q, 'Q'},
      {Qt::Key_F1, 0xFFFA},          {Qt::Key_F2, 0xFFFB},          {Qt::Key_F3, 0xFFFC},
      {Qt::Key_F4, 0xFFFD},          {Qt::Key_F5, 0xFFFE},          {Qt::Key_F6, 0xFFFF},
      {Qt::Key_F7, 0xFFF6},          {Qt::Key_F8, 0xFFF7},          {Qt::Key_F9, 0xFFF8},
      {Qt::Key_F10, 0xFFF9},
  };
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [&](Host& h) {
    for (const auto& k : keys) {
      const auto log = Logged(h, [&] {
        h.Do([&] {
          QWindow* window = ui::DeviceScreenWidget()->windowHandle();
          qt_handleKeyEvent(window, QEvent::KeyPress, k.qtKey, Qt::NoModifier, {}, false, 1);
          qt_handleKeyEvent(window, QEvent::KeyRelease, k.qtKey, Qt::NoModifier, {}, false, 1);
        });
      });
      EXPECT_EQ(log.back(), "view:keydown:" + std::to_string(k.vk)) << "Qt key " << k.qtKey;
    }
  });
}

// A tap on a soft-key label works its key, for the window with the focus; the tap itself
// reaches no window. Without a label, or with the bars hidden, the bottom of the screen is
// the window's.
TEST(Input, TapOnASoftKeyLabelWorksItsKey) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    const int barY = ui::ScreenSize().cy - ui::kBottomBarHeight / 2;
    h.Do([] { ui::SetSoftKeyLabels(u"Done", u""); });
    const std::string frameSaw = "frame:pretranslate";
    EXPECT_EQ(Logged(h, [&] { h.Tap(20, barY); }),
              (std::vector<std::string>{"view:pretranslate", frameSaw, "view:keydown:65530"}));
    EXPECT_EQ(Logged(h, [&] { h.Tap(220, barY); }), std::vector<std::string>{});  // no label there
    // Pressed on the label, lifted beside it: no key.
    EXPECT_EQ(Logged(h, [&] { h.Drag(20, barY, 20, barY - 60); }), std::vector<std::string>{});
    h.Do([] { ui::SetSoftKeyLabels(u"Done", u"Map"); });
    EXPECT_EQ(Logged(h, [&] { h.Tap(220, barY); }).back(), "view:keydown:65535");
    h.Do([] { SHFullScreen(AfxGetMainWnd()->m_hWnd, SHFS_HIDETASKBAR); });
    const auto hidden = Logged(h, [&] { h.Tap(20, barY); });
    EXPECT_EQ(std::count(hidden.begin(), hidden.end(), "view:keydown:65530"), 0);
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
