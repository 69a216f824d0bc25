// The map download dialog: where to store the map, then the map and its address index
// downloaded with a progress bar while the dialog stays live.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "places/map_download.h"
#include "ui/afxwin.h"

class CMapDownloadDlg : public CDialog {
 public:
  explicit CMapDownloadDlg(CWnd* parent, int serverSite);
  ~CMapDownloadDlg() override;

  static constexpr UINT_PTR kStartTimer = 106;
  static constexpr UINT kStartDelayMs = 500;
  static constexpr int kMaxCards = 7;

  // In: set before the dialog runs.
  CString userName;
  CString password;    // enciphered
  CString requestUrl;  // path and query on the map host
  // Out: the reply's map name and destination.
  CString mapName;
  CString mapPath;  // the map file's device path, named as it is on the disk
  AreaReply reply;

  int DownloadMap();
  // "My Documents" on the storage root `root` ("\Storage Card"): listed there as a plain
  // folder (not a card), whatever its letter case.
  static BOOL FindDocumentsFolder(const CString& root);
  static BOOL CreateDocumentsFolder(const CString& root);
  // 1 when `bytes` fit into the free space of `folder`; else the space message, 0.
  static int CheckFreeSpace(const CString& folder, int64_t bytes);
  static int64_t FreeSpaceKb(const CString& folder);

  CProgressCtrl progress;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  void Close(int result);
  struct StorageRow {
    CString text;
    CString folder;
  };
  std::vector<StorageRow> StorageRows() const;
  void LayOut();
  // A map transfer kept for a retry: its bytes and its validator, beside the map.
  struct KeptTransfer {
    std::filesystem::path bytes;
    std::filesystem::path validator;
  };
  // Downloads one file of the map into `file`; 1 when complete and not cancelled. With
  // `kept`, a cut or cancelled transfer is kept there and a kept one is continued.
  int DownloadFile(const CString& extension, const CString& devicePath, platform::StreamingReplacement& file,
                   int64_t expectedSize, bool sizeFromReply, const KeptTransfer* kept);
  CString MapFileTarget(const CString& fileName) const;
  static int64_t KeptBytes(const KeptTransfer& kept);
  static void TakeKilledTransfer(const std::filesystem::path& map, const KeptTransfer& kept);
  static bool PairReadable(const platform::StreamingReplacement& map, const platform::StreamingReplacement& index);

  int serverSite_;
  CString targetFolder_;
  std::unique_ptr<CBitmapButton> cancelButton_;
  int storageRows_ = 0;
  int cancelFlag_ = 0;
  bool running_ = false;
};
