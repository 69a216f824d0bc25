#include "frame/kavio_app.h"

#include "frame/bluetooth_module.h"
#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/program_title.h"
#include "frame/startup_splash.h"
#include "resources/resource.h"

namespace {
constexpr const char* kInstanceName = "Kavio_running";
constexpr const char16_t* kRegistryKey = u"Brisel";
constexpr UINT kRecentFiles = 3;
// The exit status of a start that the main frame refused (the pairing module is missing).
constexpr int kRefusedStartStatus = 1;
}  // namespace

CKavioApp theApp;

BEGIN_MESSAGE_MAP(CKavioApp, CWinApp)
ON_COMMAND(ID_FILE_OPEN, OnMapsOpen)
ON_COMMAND(ID_DO_NOTHING, OnDoNothing)
ON_COMMAND(ID_OPEN_MAP_BY_NAME, OnOpenMapByName)
ON_COMMAND(ID_OPEN_MAP_BY_PATH, OnOpenMapByPath)
END_MESSAGE_MAP()

CKavioApp::CKavioApp() : CWinApp(kProgramTitle) {
  AfxSetResources(&kavioResources);
  platform::SetProgramLibrary(kBluetoothModuleName, kBluetoothModuleFile);
}

BOOL CKavioApp::InitInstance() {
  startRefused_ = false;
  // A second copy has asked the running one to come to the front; it ends at once. The
  // lock goes with the process, so a crashed copy never keeps the program from starting.
  instance_ = std::make_unique<platform::SingleInstance>(kInstanceName);
  if (!instance_->Acquire([this] { ::PostMessage(HWND(mainWindow_.load()), WM_KAVIO_RAISE); })) {
    instance_.reset();
    return FALSE;
  }
  SetRegistryKey(kRegistryKey);
  LoadStdProfileSettings(kRecentFiles);
  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CKavio6Doc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CMapView)));
  CCommandLineInfo commandLine;
  ParseCommandLine(commandLine);
  CStartupSplash::Enable(TRUE);
  if (!ProcessShellCommand(commandLine)) {
    startRefused_ = true;
    return FALSE;
  }
  mainWindow_ = m_pMainWnd->m_hWnd.id;
  m_pMainWnd->SetForegroundWindow();
  m_pMainWnd->ShowWindow(SW_SHOW);
  m_pMainWnd->UpdateWindow();
  CStartupSplash::KeepInFront();
  return TRUE;
}

int CKavioApp::ExitInstance() {
  mainWindow_ = 0;
  const int status = CWinApp::ExitInstance();
  instance_.reset();
  return startRefused_ ? kRefusedStartStatus : status;
}

BOOL CKavioApp::PreTranslateMessage(MSG* msg) {
  if (CStartupSplash::FilterMessage(msg)) return TRUE;
  return CWinApp::PreTranslateMessage(msg);
}

// The map that is open already is not opened again, as the framework treats an open
// document: after a map from the command line, the start's "most recent map" is that map,
// and opening it again would repeat every message of its open.
CDocument* CKavioApp::OpenDocumentFile(LPCTSTR path) {
  auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
  auto* doc = frame ? dynamic_cast<CKavio6Doc*>(frame->GetActiveDocument()) : nullptr;
  if (path && doc && doc->mapsOpen && doc->GetPathName().CompareNoCase(path) == 0) return doc;
  return CWinApp::OpenDocumentFile(path);
}
