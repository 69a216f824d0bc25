// CWinApp: start, run loop, exit, profile and the recent-file list.
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

#include "internal.h"
#include "platform/clock.h"
#include "platform/device_paths.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "ui/host.h"

namespace {

CWinApp* theApplication = nullptr;
constexpr const char16_t* kRecentSection = u"Recent File List";

// Shared with the registry calls, so that both see one state of the file.
platform::Profile& TheProfile() { return platform::ProcessProfile(); }

CString RecentEntryName(size_t index) {
  CString name;
  name.Format(u"File%d", static_cast<int>(index + 1));
  return name;
}

// A host path names a file under the data root by its device path; one outside the data
// root cannot be reached by the program and stays as given (its open fails).
CString DevicePathOfArgument(const CString& arg) {
  if (arg.GetLength() > 0 && arg[0] == u'\\') return arg;
  std::error_code ec;
  const std::filesystem::path host = std::filesystem::absolute(platform::Utf16ToUtf8(arg.str()), ec);
  if (ec) return arg;
  std::optional<CString> device = platform::HostToDevice(host.lexically_normal().string());
  return device ? *device : arg;
}

class Application : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (ui::PreTranslateInput(receiver, event)) return true;
    return QApplication::notify(receiver, event);
  }
};

}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
END_MESSAGE_MAP()

CWinApp* AfxGetApp() { return theApplication; }

CWinApp::CWinApp(LPCTSTR appName) : m_pszAppName(appName ? appName : u"") { theApplication = this; }

CWinApp::~CWinApp() {
  if (theApplication == this) theApplication = nullptr;
}

int CWinApp::ExitInstance() {
  SaveStdProfileSettings();
  return 0;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) {
  return CWnd::WalkPreTranslateTree(m_pMainWnd ? m_pMainWnd->m_hWnd : HWND(), msg);
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR path) {
  return templates_.empty() ? nullptr : templates_.front()->OpenDocumentFile(path);
}

void CWinApp::SetRegistryKey(LPCTSTR key) {
  TheProfile().SetRegistryKey(key, m_pszAppName);
  profileKey_ = CString(u"Software\\") + key + u"\\" + m_pszAppName;
}

void CWinApp::LoadStdProfileSettings(UINT maxRecentFiles) {
  maxRecentFiles_ = maxRecentFiles;
  recentFiles_.clear();
  for (size_t i = 0; i < maxRecentFiles; ++i) {
    CString path = TheProfile().GetProfileString(kRecentSection, RecentEntryName(i), u"");
    if (!path.IsEmpty()) recentFiles_.push_back(path);
  }
  savedRecentFiles_ = recentFiles_;
}

void CWinApp::SaveStdProfileSettings() {
  if (maxRecentFiles_ == 0 || recentFiles_ == savedRecentFiles_) return;
  for (size_t i = 0; i < maxRecentFiles_; ++i) {
    const CString value = i < recentFiles_.size() ? recentFiles_[i] : CString();
    TheProfile().WriteProfileString(kRecentSection, RecentEntryName(i), value.IsEmpty() ? nullptr : value.GetString());
  }
  savedRecentFiles_ = recentFiles_;
}

void CWinApp::AddToRecentFileList(LPCTSTR path) {
  if (maxRecentFiles_ == 0 || !path || !*path) return;
  std::erase_if(recentFiles_, [&](const CString& p) { return p.CompareNoCase(path) == 0; });
  recentFiles_.insert(recentFiles_.begin(), CString(path));
  if (recentFiles_.size() > maxRecentFiles_) recentFiles_.resize(maxRecentFiles_);
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate) { templates_.emplace_back(docTemplate); }

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
  for (size_t i = 0; i < m_args.size(); ++i) {
    const CString& arg = m_args[i];
    const bool flag = arg.GetLength() > 0 && arg[0] == u'-';
    info.ParseParam(flag ? arg.Mid(1) : DevicePathOfArgument(arg), flag, i + 1 == m_args.size());
  }
}

void CCommandLineInfo::ParseParam(const CString& param, BOOL isFlag, BOOL) {
  if (isFlag || m_nShellCommand == FileOpen) return;
  m_strFileName = param;
  m_nShellCommand = FileOpen;
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
  switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      if (!templates_.empty()) templates_.front()->OpenDocumentFile(nullptr);
      break;
    case CCommandLineInfo::FileOpen: OpenDocumentFile(info.m_strFileName); break;
    case CCommandLineInfo::FileNothing: break;
  }
  return m_pMainWnd != nullptr;
}

UINT CWinApp::GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue) {
  return TheProfile().GetProfileInt(section, entry, defaultValue);
}

CString CWinApp::GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue) {
  return TheProfile().GetProfileString(section, entry, defaultValue);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value) {
  return TheProfile().WriteProfileInt(section, entry, value);
}

BOOL CWinApp::WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value) {
  return TheProfile().WriteProfileString(section, entry, value);
}

namespace {

// An exit asked while loops run above the program's own: taken once they have ended.
bool exitPending = false;
bool exitRetryPosted = false;

bool OnlyTheProgramsLoopRuns() { return ui::ModalLoopDepth() == 0 && AfxModalStack().empty() && ui::PumpDepth() == 0; }

// Closing the frame under a running wait would free what the wait's caller goes on to use:
// the dialogs end as their Cancel ends them, innermost first, so that each wait stops as
// cancelled, and every loop is ended.
void DeferExit() {
  exitPending = true;
  const std::vector<CDialog*> dialogs = AfxModalStack();
  for (auto dialog = dialogs.rbegin(); dialog != dialogs.rend(); ++dialog) {
    if (std::ranges::find(AfxModalStack(), *dialog) != AfxModalStack().end())
      (*dialog)->SendMessage(WM_COMMAND, IDCANCEL, 0);
  }
  AfxEndMenuTracking();
  ui::QuitModalLoops();
}

}  // namespace

BOOL AfxExitPending() { return exitPending ? TRUE : FALSE; }

void ui::RetryDeferredExit() {
  if (!exitPending || exitRetryPosted || !OnlyTheProgramsLoopRuns()) return;
  if (CWnd* main = AfxGetMainWnd()) {
    main->PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
    exitRetryPosted = true;
  }
}

void CWinApp::OnAppExit() {
  if (!m_pMainWnd) return;
  exitRetryPosted = false;
  if (!OnlyTheProgramsLoopRuns()) {
    DeferExit();
    return;
  }
  exitPending = false;
  m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnOpenRecentFile(UINT id) {
  const size_t index = id - ID_FILE_MRU_FILE1;
  if (index >= recentFiles_.size()) return;
  const CString path = recentFiles_[index];
  if (!OpenDocumentFile(path)) {
    std::erase_if(recentFiles_, [&](const CString& p) { return p == path; });
  }
}

int CWinApp::Run() {
  if (m_pMainWnd) ui::RunLoop(nullptr, ui::LoopKind::kProgram);
  return 0;
}

void CWinApp::ResetFramework() {
  if (m_pMainWnd) m_pMainWnd->DestroyWindow();
  m_pMainWnd = nullptr;
  templates_.clear();
  recentFiles_.clear();
  savedRecentFiles_.clear();
  maxRecentFiles_ = 0;
  exitPending = false;
  exitRetryPosted = false;
  profileKey_.Empty();
  m_args.clear();
  platform::ResetProcessProfile();
}

namespace ui {

void StartWindowSystem(int& argc, char** argv) {
  // The glib dispatcher reports "about to block" while posted events wait; idle needs the
  // plain one.
  setenv("QT_NO_GLIB", "1", 1);
  setenv("FONTCONFIG_FILE", KAVIO_FONTS_CONF, 0);
  if (!QApplication::instance()) new Application(argc, argv);
  ApplyUiLook(*static_cast<QApplication*>(QApplication::instance()));
  QWidget* screen = CreateDeviceScreen();
  screen->show();
  screen->activateWindow();
  InstallIdleWatch();
  platform::SetUiSleepHook(std::this_thread::get_id(), &BeforeUiSleep);
}

void StopWindowSystem() {
  platform::SetUiSleepHook({}, nullptr);
  if (CWinApp* app = AfxGetApp()) app->ResetFramework();
  for (HWND h : AllWindows()) {
    if (CWnd* w = CWnd::FromHandle(h)) w->DestroyWindow();
  }
  ForgetAllTimers();
  DestroyDeviceScreen();
  ShutdownQueue();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool SaveScreenshot(const std::string& path) { return GrabScreen().save(QString::fromStdString(path), "PNG"); }

}  // namespace ui

namespace {

struct DeveloperOptions {
  std::string screenshot;
  int quitAfterMs = -1;
  bool quitWhenSettled = false;
};

struct DeveloperFlag {
  std::string flag;
  std::function<void()> taken;
};
std::vector<DeveloperFlag> programFlags;

// The program's own flags, each called once when it stands among the arguments.
void TakeProgramFlags(std::vector<std::string>& args) {
  for (const DeveloperFlag& f : programFlags) {
    if (std::erase(args, f.flag) > 0) f.taken();
  }
}

// Developer options, each with its value, are taken out of the arguments wherever they
// stand, and the program's flags with them; a screen size the device does not have leaves
// the default.
DeveloperOptions TakeDeveloperOptions(std::vector<std::string>& args) {
  TakeProgramFlags(args);
  DeveloperOptions o;
  for (size_t i = 0; i + 1 < args.size();) {
    const std::string& value = args[i + 1];
    if (args[i] == "--screenshot") {
      o.screenshot = value;
    } else if (args[i] == "--quit-after") {
      o.quitAfterMs = std::atoi(value.c_str());
    } else if (args[i] == "--quit-when-settled") {
      o.quitAfterMs = std::atoi(value.c_str());
      o.quitWhenSettled = true;
    } else if (args[i] == "--screen") {
      int w = 0, h = 0;
      if (std::sscanf(value.c_str(), "%dx%d", &w, &h) == 2) ui::SetScreenSize(w, h);
    } else if (args[i] == "--zoom") {
      setenv("QT_SCALE_FACTOR", value.c_str(), 1);
    } else {
      ++i;
      continue;
    }
    args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
  }
  return o;
}

// The headless run's end takes the exit path of the close button; before the frame exists
// (a message box during the first map's open, say) the loops are ended instead. The exit is
// tried again until the program is gone, since the program may open another box after that.
constexpr int kExitRetryMs = 100;

void ExitHeadlessRun() {
  if (CWnd* main = AfxGetMainWnd())
    main->PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
  else
    ui::QuitAllLoops();
  QTimer::singleShot(kExitRetryMs, &ExitHeadlessRun);
}

// The headless run's end: set once, taken once, whether the program's start settles first or
// the time runs out.
std::optional<DeveloperOptions> pendingQuit;

void QuitHeadlessRun() {
  if (!pendingQuit) return;
  if (!pendingQuit->screenshot.empty()) ui::SaveScreenshot(pendingQuit->screenshot);
  pendingQuit.reset();
  ExitHeadlessRun();
}

// Armed before the application starts, so that a run that stops at a box still ends.
void ArmQuitAfter(const DeveloperOptions& options) {
  if (options.quitAfterMs < 0) return;
  pendingQuit = options;
  QTimer::singleShot(options.quitAfterMs, &QuitHeadlessRun);
}

}  // namespace

namespace ui {

// At the next idle, once the paints the start queued are done, so that the screenshot shows
// the settled screen. A headless developer's run has no test host, whose hook this is.
void StartSettled() {
  if (!pendingQuit || !pendingQuit->quitWhenSettled) return;
  SetIdleHook([quitScheduled = false]() mutable {
    if (std::exchange(quitScheduled, true)) return;
    QTimer::singleShot(0, &QuitHeadlessRun);
  });
}

}  // namespace ui

namespace {

constexpr int kMaxZoom = 3;

// A 240 x 320 screen is small on a desktop monitor: without --zoom the window is shown at
// the largest whole zoom that fits the desktop's height, at most 3. Qt takes its scale
// factor only before the application object exists, so a first one only measures.
void ChooseZoom(int& argc, char** argv) {
  const char* platform = getenv("QT_QPA_PLATFORM");
  if (getenv("QT_SCALE_FACTOR") || (platform && std::string(platform) == "offscreen")) return;
  int available = 0;
  {
    QGuiApplication probe(argc, argv);
    if (QScreen* screen = probe.primaryScreen()) available = screen->availableGeometry().height();
  }
  const int zoom = std::clamp(available / (ui::ScreenSize().cy + ui::kTopBarHeight), 1, kMaxZoom);
  if (zoom > 1) setenv("QT_SCALE_FACTOR", std::to_string(zoom).c_str(), 1);
}

// A window manager activates the new window, and the program takes its screen mode then;
// a headless run has none, so its screen is activated as the program starts, and its
// screenshot shows what the window would.
void ActivateHeadlessScreen() {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) ui::DeviceScreenActivated(true);
}

}  // namespace

void AfxAddDeveloperFlag(const char* flag, std::function<void()> taken) {
  programFlags.push_back({flag, std::move(taken)});
}

int AfxWinMain(CWinApp& app, int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const DeveloperOptions options = TakeDeveloperOptions(args);
  ChooseZoom(argc, argv);
  ui::StartWindowSystem(argc, argv);
  for (const std::string& a : args) app.m_args.push_back(CString(platform::Utf8ToUtf16(a).c_str()));
  ArmQuitAfter(options);
  int status;
  if (!app.InitInstance()) {
    status = app.ExitInstance();
  } else {
    ActivateHeadlessScreen();
    app.Run();
    status = app.ExitInstance();
  }
  ui::StopWindowSystem();
  delete QApplication::instance();
  return status;
}
