// The application object: one running copy, the profile, the recent-file list, the
// document template and the command line.
#pragma once

#include <atomic>
#include <memory>

#include "platform/single_instance.h"
#include "ui/afxwin.h"

// Asks the main window to come to the front (a later start of the program sent it).
constexpr UINT WM_KAVIO_RAISE = WM_USER + 0x101;

class CKavioApp : public CWinApp {
 public:
  CKavioApp();
  BOOL InitInstance() override;
  int ExitInstance() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  CDocument* OpenDocumentFile(LPCTSTR path) override;

 protected:
  afx_msg void OnDoNothing() {}
  // The map files: "Which Region", and the map view's requests by file name and by path.
  afx_msg void OnMapsOpen();
  afx_msg void OnOpenMapByName();
  afx_msg void OnOpenMapByPath();
  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<platform::SingleInstance> instance_;
  // The main window's handle for the raise requests, which arrive on another thread.
  std::atomic<uintptr_t> mainWindow_{0};
  bool startRefused_ = false;
};

extern CKavioApp theApp;
