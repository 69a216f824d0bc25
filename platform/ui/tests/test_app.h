// The application object of the layer's own tests: a frame with one view, made by a
// document template, so that commands travel the program's routing path.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/afxwin.h"

// Every handler call in order, e.g. "view:100".
std::vector<std::string>& CallLog();

class TestDoc : public CDocument {
  DECLARE_DYNCREATE(TestDoc)
 protected:
  afx_msg void OnDocCommand() { CallLog().push_back("doc:200"); }
  DECLARE_MESSAGE_MAP()
};

class BaseView : public CView {
  DECLARE_DYNAMIC(BaseView)
 public:
  void OnDraw(CDC* dc) override;
  std::function<void(CDC*)> draw;

 protected:
  afx_msg void OnBaseCommand() { CallLog().push_back("baseview:100"); }
  afx_msg void OnShared() { CallLog().push_back("baseview:300"); }
  DECLARE_MESSAGE_MAP()
};

class TestView : public BaseView {
  DECLARE_DYNCREATE(TestView)
 public:
  bool zoomEnabled = true;
  bool eatKeys = false;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  afx_msg void OnKeyDown(UINT key, UINT, UINT);
  afx_msg void OnLButtonDown(UINT flags, CPoint p) { LogMouse("down", flags, p); }
  afx_msg void OnLButtonUp(UINT flags, CPoint p) { LogMouse("up", flags, p); }
  afx_msg void OnLButtonDblClk(UINT flags, CPoint p) { LogMouse("dblclk", flags, p); }
  afx_msg void OnMouseMove(UINT flags, CPoint p) { LogMouse("move", flags, p); }
  afx_msg LRESULT OnChainMessage(WPARAM left, LPARAM);
  static void LogMouse(const char* what, UINT flags, CPoint p);
  afx_msg void OnShared() { CallLog().push_back("view:300"); }
  afx_msg void OnZoom() { CallLog().push_back("view:400"); }
  afx_msg void OnUpdateZoom(CCmdUI* ui) { ui->Enable(zoomEnabled); }
  DECLARE_MESSAGE_MAP()
};

class TestFrame : public CFrameWnd {
  DECLARE_DYNCREATE(TestFrame)
 public:
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  afx_msg void OnFrameCommand() { CallLog().push_back("frame:500"); }
  afx_msg void OnDocCommandToo() { CallLog().push_back("frame:200"); }
  DECLARE_MESSAGE_MAP()
};

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(u"Kavio") {}
  BOOL InitInstance() override;

 protected:
  afx_msg void OnAppCommand() { CallLog().push_back("app:600"); }
  afx_msg void OnFrameCommandToo() { CallLog().push_back("app:500"); }
  DECLARE_MESSAGE_MAP()
};

extern TestApp testApp;
// A message the view posts to itself until its count runs out.
constexpr UINT WM_TEST_CHAIN = WM_USER + 1;
TestView* ActiveTestView();
