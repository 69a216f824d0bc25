// CWinApp: the application object, its start, its run loop and its recent-file list.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/afxframe.h"

constexpr UINT ID_FILE_NEW = 0xE100;
constexpr UINT ID_FILE_OPEN = 0xE101;
constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;
constexpr UINT ID_FILE_MRU_FILE16 = 0xE11F;
constexpr UINT ID_APP_EXIT = 0xE141;

class CCommandLineInfo {
 public:
  enum Shell { FileNew, FileOpen, FileNothing };
  virtual ~CCommandLineInfo() = default;
  // Each argument after the program name; the first that is not an option is the file.
  virtual void ParseParam(const CString& param, BOOL isFlag, BOOL isLast);
  Shell m_nShellCommand = FileNew;
  CString m_strFileName;
};

class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(LPCTSTR appName = nullptr);
  ~CWinApp() override;

  LPCTSTR m_pszAppName;
  CWnd* m_pMainWnd = nullptr;
  int m_nCmdShow = SW_SHOW;
  // The host's arguments after the program name, UTF-16.
  std::vector<CString> m_args;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance();
  // The message loop, until the main window is gone.
  virtual int Run();
  // Walks from the message's window up to the main window.
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual CDocument* OpenDocumentFile(LPCTSTR path);

  void SetRegistryKey(LPCTSTR key);
  void LoadStdProfileSettings(UINT maxRecentFiles = 4);
  void AddDocTemplate(CDocTemplate* docTemplate);
  void ParseCommandLine(CCommandLineInfo& info);
  BOOL ProcessShellCommand(CCommandLineInfo& info);
  virtual void AddToRecentFileList(LPCTSTR path);
  // Entries from the most recent; empty slots are empty strings.
  const std::vector<CString>& RecentFiles() const { return recentFiles_; }

  UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue);
  CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
  BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value);
  BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
  // "Software\<registry key>\<application name>", empty before SetRegistryKey.
  const CString& ProfileKey() const { return profileKey_; }

  // Framework state back to the state before InitInstance, so that one process can run
  // the program several times (the test host does).
  void ResetFramework();

 protected:
  afx_msg void OnAppExit();
  afx_msg void OnOpenRecentFile(UINT id);
  void SaveStdProfileSettings();
  DECLARE_MESSAGE_MAP()

 private:
  CString profileKey_;
  UINT maxRecentFiles_ = 0;
  std::vector<CString> recentFiles_;
  std::vector<CString> savedRecentFiles_;
  std::vector<std::unique_ptr<CDocTemplate>> templates_;
};

CWinApp* AfxGetApp();
// TRUE from an exit asked while a modal loop or a pumping wait runs until the program's own
// loop takes it: each dialog then was cancelled, the loops ended, and no new modal loop or
// menu starts (DoModal returns IDCANCEL at once).
BOOL AfxExitPending();

// The program's entry point: window system set-up, InitInstance, the message loop and
// ExitInstance. Returns the process exit status.
int AfxWinMain(CWinApp& app, int argc, char** argv);
// A developer option without a value that only the program knows: AfxWinMain takes it out
// of the arguments with the layer's own options, wherever it stands, and calls `taken`
// before InitInstance when it stood there.
void AfxAddDeveloperFlag(const char* flag, std::function<void()> taken);
