/*
 * Builds a small program whose handlers do little more than add a line to the shared CallLog(),
 * which tests clear before a step and read after it. Some command ids are mapped in two classes:
 * 200 in document and frame, 300 in both views, 500 in frame and application. The log thus shows
 * which target got a command first. InitInstance installs the resources, registers the document
 * template and then processes the command line.
 */
#include "test_app.h"

std::vector<std::string>& CallLog() {
  static std::vector<std::string> log;
  return log;
}

namespace {
// Id 1 is the one that InitInstance passes to the document template.
const AfxStringResource kStrings[] = {{1, u"Test\n\nTest"}};
const AfxResourceSet kResources = {kStrings, 1, nullptr, 0, nullptr, 0};
}  // namespace

TestApp testApp;

IMPLEMENT_DYNCREATE(TestDoc, CDocument)
BEGIN_MESSAGE_MAP(TestDoc, CDocument)
ON_COMMAND(200, OnDocCommand)
END_MESSAGE_MAP()

IMPLEMENT_DYNAMIC(BaseView, CView)
BEGIN_MESSAGE_MAP(BaseView, CView)
ON_COMMAND(100, OnBaseCommand)
ON_COMMAND(300, OnShared)
END_MESSAGE_MAP()

void BaseView::OnDraw(CDC* dc) {
  // A test may leave draw unset, and calling an empty std::function would throw.
  if (draw) draw(dc);
}

IMPLEMENT_DYNCREATE(TestView, BaseView)
BEGIN_MESSAGE_MAP(TestView, BaseView)
ON_COMMAND(300, OnShared)
ON_COMMAND(400, OnZoom)
ON_UPDATE_COMMAND_UI(400, OnUpdateZoom)
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_TEST_CHAIN, OnChainMessage)
END_MESSAGE_MAP()

void TestView::LogMouse(const char* what, UINT flags, CPoint p) {
  // A plus sign marks a held left button: "move+ 12,34" with it, "move 12,34" without.
  CallLog().push_back(std::string(what) + (flags & MK_LBUTTON ? "+" : "") + " " + std::to_string(p.x) + "," +
                      std::to_string(p.y));
}

LRESULT TestView::OnChainMessage(WPARAM left, LPARAM) {
  CallLog().push_back("chain");
  // A start value of 3 logs "chain" three times, with 3, 2 and 1. Testing for more than 1 also
  // stops at 0, where the unsigned count would wrap around.
  if (left > 1) PostMessage(WM_TEST_CHAIN, left - 1, 0);
  return 0;
}

BOOL TestView::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) CallLog().push_back("view:pretranslate");
  // TRUE ends the key's way here: neither the frame's PreTranslateMessage nor OnKeyDown then sees
  // it. The log entry is made in either case.
  return msg->message == WM_KEYDOWN && eatKeys;
}

void TestView::OnKeyDown(UINT key, UINT, UINT) { CallLog().push_back("view:keydown:" + std::to_string(key)); }

BOOL TestFrame::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) CallLog().push_back("frame:pretranslate");
  return FALSE;
}

IMPLEMENT_DYNCREATE(TestFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
ON_COMMAND(500, OnFrameCommand)
ON_COMMAND(200, OnDocCommandToo)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
ON_COMMAND(600, OnAppCommand)
ON_COMMAND(500, OnFrameCommandToo)
END_MESSAGE_MAP()

BOOL TestApp::InitInstance() {
  AfxSetResources(&kResources);
  AddDocTemplate(new CSingleDocTemplate(1, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(TestView)));
  CCommandLineInfo info;
  ParseCommandLine(info);
  return ProcessShellCommand(info);
}

TestView* ActiveTestView() {
  auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  // Null also when the main window is already gone, since dynamic_cast of a null pointer gives
  // null.
  return frame ? dynamic_cast<TestView*>(frame->GetActiveView()) : nullptr;
}
