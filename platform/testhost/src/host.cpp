// The test host.
#include "testhost/host.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <thread>

#include "internal.h"
#include "platform/device_paths.h"
#include "platform/text.h"
#include "ui/host.h"

namespace testhost {

FreshDataRoot::FreshDataRoot() {
  // mkdtemp replaces the six X's in this buffer, so the pattern has to be a modifiable string and
  // not a literal.
  std::string pattern = (std::filesystem::temp_directory_path() / "kavio-test-XXXXXX").string();
  path_ = mkdtemp(pattern.data());
  setenv("KAVIO_ROOT", path_.c_str(), 1);
  platform::SetDataRoot(path_);
}

FreshDataRoot::~FreshDataRoot() {
  // The platform layer gives up the path before the directory goes. The error_code overload of
  // remove_all reports a failure there and not by a filesystem exception, which must not leave a
  // destructor.
  platform::SetDataRoot({});
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// The calling thread becomes the UI thread and stays in the message loop, while a second thread
// drives start, scenario and stop in that order through Do. Screen size and clock are set before
// the window system starts. Run returns once the driver is joined and the global hooks, sound
// device, clock and screen size are put back, so runs can follow one another in one process.
void Host::Run(const std::function<void(Host&)>& start, const std::function<void(Host&)>& scenario,
               const std::function<void()>& stop, HostOptions options) {
  ui::SetScreenSize(options.width, options.height);
  platform::ManualClock clock;
  clock.SetUiThread(std::this_thread::get_id());
  platform::SetClock(&clock);
  int argc = 1;
  char name[] = "kavio-test";
  char* argv[] = {name, nullptr};
  ui::StartWindowSystem(argc, argv);

  Host host;
  host.clock_ = &clock;
  platform::SoundDevice* previousSound = platform::SetSoundDevice(&host.sound_);
  ui::SetIdleHook([&host] { host.OnIdle(); });
  ui::SetQuitHook([&host] { host.quitPosted_ = true; });
  void* outer = nullptr;
  std::thread driver([&] {
    // If start opens a modal dialog, Do returns as soon as that dialog's loop is idle, so the
    // scenario can operate the dialog while start is still on the UI thread's stack.
    host.Do([&] { start(host); });
    scenario(host);
    // Modal loops must unwind first; otherwise stop would run nested inside a dialog's loop, with
    // the start or command that opened it unfinished.
    host.EndEveryModal();
    if (stop) host.Do(stop);
    // Posted directly and not through Do, which would wait for an idle report that an ended loop
    // need not give, leaving the join below stuck. The reference makes outer be read when the
    // closure runs inside the loop, not while the driver is posting it.
    ui::PostClosure([&outer] { ui::ExitLoop(outer); });
  });
  ui::RunLoop(&outer, ui::LoopKind::kProgram);
  driver.join();

  // Both hooks hold a reference to the local host, so they must be gone before it is destroyed.
  ui::SetIdleHook({});
  ui::SetQuitHook({});
  ui::StopWindowSystem();
  // The result is dropped on purpose: commands left over from this run must not turn up in the
  // next one.
  ui::TakePostedCommands();
  platform::SetSoundDevice(previousSound);
  platform::SetClock(nullptr);
  ui::SetScreenSize(240, 320);
}

// Builds Run's start and stop steps around the application object. Both lambdas run on the calling
// thread, inside Run's loop, so status can be a plain local that is read after Run returns.
// ExitInstance is called whatever InitInstance returned.
int Host::RunProgram(CWinApp& app, const std::vector<std::string>& args, const std::function<void(Host&)>& scenario,
                     HostOptions options) {
  int status = 0;
  Run(
      [&](Host& h) {
        for (const std::string& a : args) app.m_args.push_back(CString(platform::Utf8ToUtf16(a).c_str()));
        h.initResult_ = app.InitInstance();
        h.mainWindow_ = app.m_pMainWnd ? app.m_pMainWnd->m_hWnd : HWND();
      },
      scenario,
      [&] {
        // SendMessage, unlike a posted command, has the exit command handled before ExitInstance
        // is called on the next line.
        if (app.m_pMainWnd) app.m_pMainWnd->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
        status = app.ExitInstance();
      },
      options);
  return status;
}

// Idle counts only if a closure has started since the last report. With ticket 5 posted but not
// yet begun, started_ is 4 and idleSeen_ stays 4, so the driver keeps waiting; once 5 has started,
// the next idle sets idleSeen_ to 5 and wakes it.
void Host::OnIdle() {
  std::lock_guard lock(mutex_);
  if (started_ > idleSeen_) {
    idleSeen_ = started_;
    idle_.notify_all();
  }
}

// Runs fn on the UI thread and blocks until that thread is next idle after fn began. Call it from
// the driver thread only: on the UI thread the wait would stop the very loop it waits for. What fn
// captures by reference must outlive fn itself, which can be longer than this call when fn opens a
// modal dialog.
void Host::Do(const std::function<void()>& fn) {
  uint64_t ticket;
  {
    std::lock_guard lock(mutex_);
    ticket = ++requested_;
  }
  // The closure keeps its own copy: a call that opens a modal dialog is still running on
  // the UI thread when the driver goes on.
  ui::PostClosure([this, ticket, fn] {
    {
      std::lock_guard lock(mutex_);
      started_ = ticket;
    }
    // The lock is released before fn runs, because a modal loop inside fn can reach OnIdle on this
    // same thread, and OnIdle takes the same non-recursive mutex.
    fn();
  });
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return idleSeen_ >= ticket; });
}

void Host::Advance(uint64_t ms) {
  // The target is an absolute time worked out on the UI thread: at 5000 ms, advancing by 250 sets
  // it to 5250.
  Do([&] { ui::SetManualTarget(clock_->NowMs() + ms); });
}

uint64_t Host::Now() { return clock_->NowMs(); }

namespace {

// Qt's own entry points for input from the window system (the ones QTest uses): the event
// goes to the top-level window and Qt picks the receiving widget, grabs and focus.
}  // namespace
}  // namespace testhost
// Declared at global scope, where Qt defines them; inside testhost these would be different
// functions and would not link. The signatures must match the linked Qt exactly.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);
namespace testhost {
namespace {

// Input time as the window system stamps it. Separate gestures lie far apart, so that two
// taps at one place are never taken for a double tap; the second tap of a double tap follows
// the first closely.
constexpr int kGestureGapMs = 1000;
// Starting from inputTime 0, a double tap is stamped 1000, 1020, 1040 and 1060, and the press of
// the next gesture 2060.
constexpr int kStepMs = 20;
int inputTime = 0;
// The modifier keys held down, which every input event carries.
Qt::KeyboardModifiers heldModifiers;

QWindow* ScreenWindow() { return ui::DeviceScreenWidget()->windowHandle(); }

void SendMouse(QEvent::Type type, int x, int y, int gapMs = kStepMs) {
  inputTime += gapMs;
  QWindow* window = ScreenWindow();
  const QPointF local(x, y);
  // Qt expects the buttons held after the event, so a release reports none, while a move reports
  // the left button held but no button as its cause.
  const bool down = type != QEvent::MouseButtonRelease;
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  qt_handleMouseEvent(window, local, window->mapToGlobal(local), down ? Qt::LeftButton : Qt::NoButton, button, type,
                      heldModifiers, inputTime);
}

// The modifier a key is, if any.
Qt::KeyboardModifier ModifierOf(int key) {
  switch (key) {
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Shift: return Qt::ShiftModifier;
    case Qt::Key_Alt: return Qt::AltModifier;
    default: return Qt::NoModifier;
  }
}

// What a key types: letters in lower case as the keyboard gives them without Shift, digits,
// and the control character of a letter while Ctrl is held.
QString TextOf(int key, Qt::KeyboardModifiers held) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    // Letters map to 1 to 26, so Ctrl+C types character 3.
    if (held & Qt::ControlModifier) return QString(QChar(key - Qt::Key_A + 1));
    return QString(QChar(key - Qt::Key_A + 'a'));
  }
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return QString(QChar(key));
  if (key == Qt::Key_Space) return QStringLiteral(" ");
  if (key == Qt::Key_Plus) return QStringLiteral("+");
  if (key == Qt::Key_Minus) return QStringLiteral("-");
  return {};
}

// A key press or release as the keyboard sends it: a modifier's own press carries the
// modifiers held before it, its release those held with it, as X does.
void SendKey(QEvent::Type type, int key) {
  const Qt::KeyboardModifiers before = heldModifiers;
  const Qt::KeyboardModifier own = ModifierOf(key);
  const Qt::KeyboardModifiers with = type == QEvent::KeyPress ? before : before | own;
  // For Ctrl+C, the Ctrl press carries no modifier, C carries Ctrl, and the Ctrl release still
  // carries Ctrl. The held set changes only after the event is sent; an ordinary key leaves it as
  // it was.
  qt_handleKeyEvent(ScreenWindow(), type, key, with, TextOf(key, before), false, 1);
  heldModifiers = type == QEvent::KeyPress ? (before | own) : (before & ~own);
}

// With a modal dialog running, only the innermost one is searched: an id it lacks gives null, even
// if a window behind it has that id. Without one, the first window with the id wins. Call it on
// the UI thread, as the callers' closures do.
CWnd* FindControl(int id) {
  const auto& stack = AfxModalStack();
  if (!stack.empty()) return stack.back()->GetDlgItem(id);
  for (HWND h : ui::AllWindows()) {
    if (ui::WindowRecord* rec = ui::FindWindow(h); rec && static_cast<int>(rec->id) == id) return rec->object;
  }
  return nullptr;
}

}  // namespace

void Host::Tap(int x, int y) {
  Do([=] { SendMouse(QEvent::MouseButtonPress, x, y, kGestureGapMs); });
  Do([=] { SendMouse(QEvent::MouseButtonRelease, x, y); });
}

// Two taps in quick succession: Qt makes the second press a double click.
void Host::DoubleTap(int x, int y) {
  Tap(x, y);
  Do([=] { SendMouse(QEvent::MouseButtonPress, x, y); });
  Do([=] { SendMouse(QEvent::MouseButtonRelease, x, y); });
}

void Host::Hold(int x, int y, uint64_t ms) {
  StylusDown(x, y);
  // Only the program's clock moves during the hold. The release is still stamped 20 ms after the
  // press in input time, whatever ms is.
  Advance(ms);
  StylusUp(x, y);
}

void Host::StylusDown(int x, int y) {
  Do([=] { SendMouse(QEvent::MouseButtonPress, x, y, kGestureGapMs); });
}

void Host::StylusUp(int x, int y) {
  Do([=] { SendMouse(QEvent::MouseButtonRelease, x, y); });
}

void Host::Drag(int x1, int y1, int x2, int y2) {
  constexpr int kSteps = 4;
  Do([=] { SendMouse(QEvent::MouseButtonPress, x1, y1, kGestureGapMs); });
  for (int i = 1; i <= kSteps; ++i) {
    // Multiplying before dividing makes the last step land exactly on the end point: from 10 to
    // 100 the moves go to 32, 55, 77 and 100.
    const int x = x1 + (x2 - x1) * i / kSteps, y = y1 + (y2 - y1) * i / kSteps;
    Do([=] { SendMouse(QEvent::MouseMove, x, y); });
  }
  Do([=] { SendMouse(QEvent::MouseButtonRelease, x2, y2); });
}

void Host::CloseWindow() {
  Do([] {
    QCloseEvent close;
    QCoreApplication::sendEvent(ScreenWindow(), &close);
  });
}

void Host::Key(UINT vk) {
  KeyDown(vk);
  KeyUp(vk);
}

void Host::KeyDown(UINT vk) {
  const int key = ui::QtKeyOf(vk);
  Do([=] { SendKey(QEvent::KeyPress, key); });
}

void Host::KeyUp(UINT vk) {
  const int key = ui::QtKeyOf(vk);
  Do([=] { SendKey(QEvent::KeyRelease, key); });
}

UINT Host::TopDialogId() {
  return Query<UINT>([] { return AfxModalStack().empty() ? 0u : AfxModalStack().back()->TemplateId(); });
}

size_t Host::ModalDepth() {
  return Query<size_t>([] { return AfxModalStack().size(); });
}

CString Host::ControlText(int id) {
  return Query<CString>([=] {
    CString text;
    // A missing control gives the same empty string as a control without text.
    if (CWnd* c = FindControl(id)) c->GetWindowText(text);
    return text;
  });
}

bool Host::ControlEnabled(int id) {
  return Query<bool>([=] { return FindControl(id) && FindControl(id)->IsWindowEnabled(); });
}

bool Host::ControlPressed(int id) {
  return Query<bool>([=] {
    // The cast also gives null for a missing control or one that is not a button, and both read as
    // not pressed.
    auto* button = dynamic_cast<CButton*>(FindControl(id));
    return button && (button->GetState() & BST_PUSHED) != 0;
  });
}

bool Host::ControlVisible(int id) {
  return Query<bool>([=] { return FindControl(id) && FindControl(id)->IsWindowVisible(); });
}

CRect Host::ControlRect(int id) {
  return Query<CRect>([=] {
    CRect r;
    if (CWnd* c = FindControl(id)) c->GetWindowRect(r);
    return r;
  });
}

CPoint Host::ControlCentre(int id) { return ControlRect(id).CenterPoint(); }

int Host::FocusId() {
  return Query<int>([] { return CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0; });
}

// Rows, selection and pictures come from the control object, the rectangles and scroll values from
// the Qt widget behind it. The two are matched by row number, so model row i must be item i.
Host::ListState Host::List(int id) {
  return Query<ListState>([=] {
    ListState state;
    CWnd* control = FindControl(id);
    if (auto* box = dynamic_cast<CListBox*>(control)) {
      for (int i = 0; i < box->GetCount(); ++i) {
        ListRow row;
        box->GetText(i, row.text);
        row.selected = box->GetCurSel() == i;
        state.rows.push_back(row);
      }
    } else if (auto* view = dynamic_cast<CListCtrl*>(control)) {
      for (int i = 0; i < view->GetItemCount(); ++i) {
        // The image index starts at -1, which is what the row reports if GetItem does not fill it
        // in.
        LVITEM item{LVIF_IMAGE, i, 0, 0, 0, nullptr, -1};
        view->GetItem(&item);
        state.rows.push_back(
            {view->GetItemText(i, 0), view->GetItemState(i, LVIS_SELECTED) != 0, item.iImage, CRect()});
      }
    }
    ui::WindowRecord* rec = control ? ui::FindWindow(control->m_hWnd) : nullptr;
    if (auto* view = rec ? qobject_cast<QAbstractItemView*>(rec->widget) : nullptr) {
      for (size_t i = 0; i < state.rows.size(); ++i) {
        // Clipping to the viewport leaves a half-scrolled row only its visible part, so its centre
        // can be tapped. A row wholly out of view is skipped and keeps the rectangle it was
        // created with.
        QRect r = view->visualRect(view->model()->index(static_cast<int>(i), 0)).intersected(view->viewport()->rect());
        if (r.isEmpty()) continue;
        r.moveTopLeft(view->viewport()->mapTo(ui::DeviceScreenWidget(), r.topLeft()));
        // Built from width and height because QRect::right() is one less than left plus width: a
        // 200 by 18 row at (5, 40) gives 5, 40, 205, 58.
        state.rows[i].rect = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
      }
    }
    if (auto* area = rec ? qobject_cast<QAbstractScrollArea*>(rec->widget) : nullptr) {
      // The maximum is the furthest scroll position, not the width of the content.
      if (area->horizontalScrollBar()->isVisible()) state.scrollWidth = area->horizontalScrollBar()->maximum();
      state.scrollPos = area->horizontalScrollBar()->value();
    }
    return state;
  });
}

CString Host::Title() {
  return Query<CString>([] { return ui::TitleText(); });
}

std::vector<ui::MenuRowInfo> Host::MenuRows() {
  return Query<std::vector<ui::MenuRowInfo>>([] { return ui::TrackedMenuRows(); });
}

bool Host::Screenshot(const std::string& path) {
  return Query<bool>([&] { return ui::SaveScreenshot(path); });
}

Host::GoldenResult Host::CompareWithGolden(const std::string& goldenPath, const std::string& failDir) {
  return Query<GoldenResult>([&] {
    const QImage screen = ui::GrabScreen();
    const std::filesystem::path golden(goldenPath);
    // The variable only has to exist, even with an empty value. The screen then becomes the
    // golden, nothing is compared, and the result tells whether the file was written.
    if (std::getenv("KAVIO_UPDATE_GOLDENS")) {
      std::filesystem::create_directories(golden.parent_path());
      const bool written = screen.save(QString::fromStdString(goldenPath), "PNG");
      return GoldenResult{written, 0, written ? "written" : "cannot write " + goldenPath};
    }
    GoldenResult result;
    const QImage expected = QImage(QString::fromStdString(goldenPath)).convertToFormat(QImage::Format_RGB32);
    QImage diff = screen.convertToFormat(QImage::Format_RGB32);
    // A golden that cannot be loaded is a null image of size 0 by 0 and ends up here too. Every
    // screen pixel then counts as differing, 76800 at 240 by 320, and the diff picture stays a
    // plain copy of the screen.
    if (expected.size() != screen.size()) {
      result.differing = screen.width() * screen.height();
      result.message = expected.isNull() ? "no golden " + goldenPath : "golden sized otherwise: " + goldenPath;
    } else {
      constexpr int kFade = 3;
      for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
          const QRgb a = screen.pixel(x, y);
          constexpr QRgb kColour = 0xFFFFFF;  // alpha left out
          if ((a & kColour) == (expected.pixel(x, y) & kColour)) {
            // Equal pixels fade to between 170 for black and 255 for white, so the red ones stand
            // out.
            const int grey = 255 - (255 - qGray(a)) / kFade;
            diff.setPixel(x, y, qRgb(grey, grey, grey));
          } else {
            ++result.differing;
            diff.setPixel(x, y, qRgb(255, 0, 0));
          }
        }
      }
      result.message = std::to_string(result.differing) + " pixels differ from " + goldenPath;
    }
    result.matched = result.differing == 0;
    if (!result.matched) {
      std::filesystem::create_directories(failDir);
      // Only the golden's stem is used, so goldens that share a failDir need different file names,
      // whatever their directories.
      const std::string stem = (std::filesystem::path(failDir) / golden.stem()).string();
      screen.save(QString::fromStdString(stem + "-actual.png"), "PNG");
      diff.save(QString::fromStdString(stem + "-diff.png"), "PNG");
      result.message += "; see " + stem + "-actual.png and -diff.png";
    }
    return result;
  });
}

COLORREF Host::Pixel(int x, int y) {
  // Each call grabs the whole screen; to look at many pixels, take one CaptureScreen.
  return Query<COLORREF>([=] { return ui::FromRgb(ui::GrabScreen().pixel(x, y)); });
}

Host::Capture Host::CaptureScreen() {
  return Query<Capture>([] {
    const QImage image = ui::GrabScreen();
    Capture c{image.width(), image.height(), {}};
    for (int y = 0; y < image.height(); ++y) {
      // Rows are stored top to bottom, so pixel (x, y) is at y * width + x: (10, 2) on a 240 wide
      // screen is entry 490.
      for (int x = 0; x < image.width(); ++x) c.pixels.push_back(ui::FromRgb(image.pixel(x, y)));
    }
    return c;
  });
}

std::vector<platform::SoundEvent> Host::TakeSounds() { return sound_.Take(); }

std::vector<UINT> Host::TakeCommandsPostedToMain() {
  return Query<std::vector<UINT>>([this] {
    std::vector<UINT> ids;
    // InitInstance may still be running (a message box during the start is modal).
    if (!mainWindow_ && AfxGetMainWnd()) mainWindow_ = AfxGetMainWnd()->m_hWnd;
    for (const MSG& m : ui::TakePostedCommands()) {
      // Commands for other windows are taken from the queue as well and dropped. The low word of
      // wParam is the command id.
      if (m.hwnd == mainWindow_) ids.push_back(LOWORD(m.wParam));
    }
    return ids;
  });
}

void Host::EndEveryModal() {
  Do([] { AfxEndMenuTracking(); });
  // The depth is read afresh each time, since code that resumes after a cancelled dialog may open
  // another. The innermost goes first because an outer DoModal cannot return while a nested loop
  // is still on the stack above it.
  while (ModalDepth() > 0) {
    Do([] { AfxModalStack().back()->EndDialog(IDCANCEL); });
  }
}

}  // namespace testhost
