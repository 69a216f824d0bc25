#include "places/map_download_dlg.h"

#include <chrono>
#include <cinttypes>
#include <fstream>
#include <future>
#include <iterator>

#include "frame/message_box.h"
#include "frame/pick_list_dlg.h"
#include "frame/program_title.h"
#include "frame/utility.h"
#include "places/query_text.h"
#include "places/wait_cancel_key.h"
#include "platform/device_paths.h"
#include "platform/disk_space.h"
#include "platform/file.h"
#include "resources/resource.h"

namespace {

constexpr LPCTSTR kSaveTo = u"Save the map to";
constexpr LPCTSTR kTitle = u"Mapfetch Download";
constexpr LPCTSTR kMainMemory = u"Main Memory";
constexpr LPCTSTR kFreeFormat = u" (%.1f MB Free)";
constexpr LPCTSTR kDocumentsName = u"My Documents";
constexpr LPCTSTR kDocumentsFolder = u"\\My Documents";
constexpr LPCTSTR kMapExtension = u".TGX";
constexpr LPCTSTR kIndexExtension = u".INX";
constexpr LPCTSTR kRequesting = u"Requesting the map...";
constexpr LPCTSTR kFolderFailed = u"Failed to create 'My Documents' directory.";
constexpr LPCTSTR kSpaceFormat =
    u"Space available: %lld KB\r\nSpace needed: %lld KB\r\n\r\nPlease get more space and try again.";
constexpr LPCTSTR kDownloadPage = u"/TervoCorridor/DownloadMap.aspx?";
constexpr int64_t kBytesPerKb = 1024;
constexpr double kBytesPerMb = 1024.0 * 1024.0;
constexpr int kBarInset = 6;
constexpr int kBarHeight = 20;
constexpr int kSpaceMessageLayout = 1;
constexpr const char* kKeptSuffix = ".part";
constexpr const char* kValidatorSuffix = ".part.tag";
constexpr const char* kPreviousSuffix = ".previous";
constexpr auto kCommitPumpInterval = std::chrono::milliseconds(CMapDownload::kPumpIntervalMs);

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void RemoveKept(const std::filesystem::path& bytes, const std::filesystem::path& validator) {
  std::error_code ignored;
  std::filesystem::remove(bytes, ignored);
  std::filesystem::remove(validator, ignored);
}

// Transfers kept for other maps go once another map is chosen.
void DropOtherKeptTransfers(const std::filesystem::path& folder, const std::filesystem::path& keep) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename().string();
    const bool kept = name.ends_with(kKeptSuffix) || name.ends_with(kValidatorSuffix);
    if (kept && !entry.path().filename().string().starts_with(keep.filename().string()))
      std::filesystem::remove(entry.path(), ignored);
  }
}

// The old index stays reachable under a second name until the new map is in as well, so that
// a map that cannot take its place brings the old index back: the pair is replaced whole or
// not at all.
bool CommitPair(platform::StreamingReplacement& map, platform::StreamingReplacement& index) {
  const std::filesystem::path previous = index.Target().string() + kPreviousSuffix;
  std::error_code ignored;
  std::filesystem::remove(previous, ignored);
  const bool hadIndex = std::filesystem::exists(index.Target(), ignored);
  std::error_code linked;
  if (hadIndex) std::filesystem::create_hard_link(index.Target(), previous, linked);
  if (hadIndex && linked && !std::filesystem::copy_file(index.Target(), previous, ignored)) return false;
  if (index.Commit() && map.Commit()) {
    std::filesystem::remove(previous, ignored);
    return true;
  }
  if (hadIndex)
    std::filesystem::rename(previous, index.Target(), ignored);
  else
    std::filesystem::remove(index.Target(), ignored);
  return false;
}

// The pair's fsyncs wait for the file system's journal, which every writer of the disk
// shares: 60 to 200 ms on a busy one, however little of the pair is left to write. They run
// beside the dialog, whose messages keep being dispatched; a Cancel then comes too late,
// the pair goes in whole and the dialog ends with OK.
bool CommitPairWhilePumping(platform::StreamingReplacement& map, platform::StreamingReplacement& index) {
  std::future<bool> committed = std::async(std::launch::async, [&map, &index] { return CommitPair(map, index); });
  while (committed.wait_for(kCommitPumpInterval) != std::future_status::ready)
    PumpWaitingMessages(CMapDownload::kMessagesPerChunk);
  return committed.get();
}

CString Narrow8(const std::string& text) {
  CString out;
  NarrowToCString(text.c_str(), out);
  return out;
}

CString QueryText(const CString& value) { return Narrow8(QueryValue(value)); }

CString StorageRowText(const CString& name, const CString& root) {
  uint64_t freeBytes = 0;
  platform::GetDiskFreeSpaceEx(root, &freeBytes, nullptr, nullptr);
  CString text;
  text.Format(kFreeFormat, static_cast<double>(freeBytes) / kBytesPerMb);
  return name + text;
}

bool Exists(const CString& devicePath) {
  const DWORD attributes = GetFileAttributes(devicePath);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

BEGIN_MESSAGE_MAP(CMapDownloadDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CMapDownloadDlg::CMapDownloadDlg(CWnd* parent, int serverSite)
    : CDialog(IDD_MAP_DOWNLOAD, parent), serverSite_(serverSite) {}

CMapDownloadDlg::~CMapDownloadDlg() = default;

void CMapDownloadDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_DOWNLOAD_PROGRESS, progress);
}

std::vector<CMapDownloadDlg::StorageRow> CMapDownloadDlg::StorageRows() const {
  std::vector<StorageRow> rows;
  for (const CString& root : StorageCardRoots()) {
    if (static_cast<int>(rows.size()) == kMaxCards) break;
    rows.push_back({StorageRowText(root.Mid(1), root), root});
  }
  rows.push_back({StorageRowText(kMainMemory, u"\\"), CString()});
  return rows;
}

BOOL CMapDownloadDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const std::vector<StorageRow> rows = StorageRows();
  storageRows_ = static_cast<int>(rows.size());
  std::vector<CString> texts;
  for (const StorageRow& row : rows) texts.push_back(row.text);
  const int chosen = PickListRow(this, kSaveTo, texts, 0);
  if (chosen < 0 || chosen >= storageRows_) {
    Close(IDCANCEL);
    return TRUE;
  }
  targetFolder_ = rows[static_cast<size_t>(chosen)].folder;
  // The pick list left its own title in the top bar.
  SetWindowText(kTitle);
  LayOut();
  if (CWnd* text = GetDlgItem(IDC_DOWNLOAD_TEXT)) text->SetWindowText(kRequesting);
  SetTimer(kStartTimer, kStartDelayMs);
  return TRUE;
}

void CMapDownloadDlg::LayOut() {
  CRect client;
  GetClientRect(&client);
  const int w = client.Width();
  const int h = client.Height();
  if (CWnd* text = GetDlgItem(IDC_DOWNLOAD_TEXT)) text->MoveWindow(0, 0, w, h);
  progress.MoveWindow(kBarInset, 2 * h / 3, w - 2 * kBarInset, kBarHeight);
  progress.SetRange(0, 100);
  progress.SetPos(0);
  progress.ShowWindow(SW_HIDE);
  cancelButton_ = PlaceWaitCancelKey(*this);
}

void CMapDownloadDlg::OnTimer(UINT_PTR id) {
  if (id != kStartTimer) {
    CDialog::OnTimer(id);
    return;
  }
  KillTimer(kStartTimer);
  OnOK();
}

void CMapDownloadDlg::OnOK() {
  // Enter while the download runs would start a second one inside the first.
  if (running_) return;
  running_ = true;
  KillTimer(kStartTimer);
  if (!targetFolder_.IsEmpty() && !FindDocumentsFolder(targetFolder_) && !CreateDocumentsFolder(targetFolder_)) {
    ShowMessageBox(kFolderFailed, 1, 0, 0);
    Close(IDCANCEL);
    return;
  }
  const int result = DownloadMap();
  running_ = false;
  // An exit asked meanwhile ends the dialog as cancelled, also after a commit that went in.
  Close(result == 1 && !AfxExitPending() ? IDOK : IDCANCEL);
}

BOOL CMapDownloadDlg::PreTranslateMessage(MSG* msg) {
  if (PressesFocusedKey(*msg)) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

// The top bar names the program again once the dialog is gone, as after every dialog.
void CMapDownloadDlg::Close(int result) {
  SetWindowText(kProgramTitle);
  EndDialog(result);
}

void CMapDownloadDlg::OnCancel() {
  cancelFlag_ = 1;
  Close(IDCANCEL);
}

BOOL CMapDownloadDlg::FindDocumentsFolder(const CString& root) {
  WIN32_FIND_DATA data;
  HANDLE search = FindFirstFile(root + u"\\*", &data);
  if (search == INVALID_HANDLE_VALUE) return FALSE;
  BOOL found = FALSE;
  do {
    const bool plainFolder =
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_TEMPORARY);
    if (plainFolder && CString(data.cFileName).CompareNoCase(kDocumentsName) == 0) found = TRUE;
  } while (!found && FindNextFile(search, &data));
  FindClose(search);
  return found;
}

BOOL CMapDownloadDlg::CreateDocumentsFolder(const CString& root) { return CreateDirectory(root + kDocumentsFolder); }

int64_t CMapDownloadDlg::FreeSpaceKb(const CString& folder) {
  uint64_t freeBytes = 0;
  if (!platform::GetDiskFreeSpaceEx(folder, &freeBytes, nullptr, nullptr)) return 0;
  return static_cast<int64_t>(freeBytes / kBytesPerKb);
}

int CMapDownloadDlg::CheckFreeSpace(const CString& folder, int64_t bytes) {
  const int64_t freeKb = FreeSpaceKb(folder);
  const int64_t neededKb = bytes / kBytesPerKb;
  if (neededKb <= freeKb) return 1;
  CString text;
  text.Format(kSpaceFormat, static_cast<long long>(freeKb), static_cast<long long>(neededKb));
  ShowMessageBox(text, 1, kSpaceMessageLayout, 0);
  return 0;
}

CString CMapDownloadDlg::MapFileTarget(const CString& fileName) const {
  return kDownloadPage + CString(u"U=") + QueryText(userName) + u"&PW=" + QueryText(password) + u"&file=" +
         QueryText(fileName);
}

int CMapDownloadDlg::DownloadFile(const CString& extension, const CString& devicePath,
                                  platform::StreamingReplacement& file, int64_t expectedSize, bool sizeFromReply,
                                  const KeptTransfer* kept) {
  if (!file.Begin()) {
    ShowMessageBox(u"Could not create file:\r\n" + devicePath + u"\r\nIt may be opened already.", 1, 0, 0);
    return 0;
  }
  progress.SetPos(0);
  const DownloadDisplay display{&progress, GetDlgItem(IDC_DOWNLOAD_TEXT), devicePath};
  CMapDownload download(serverSite_);
  download.SetSizeFromReply(sizeFromReply);
  std::error_code ignored;
  const bool resumable = kept && std::filesystem::exists(kept->validator, ignored);
  const int64_t keptBytes = resumable ? static_cast<int64_t>(std::filesystem::file_size(kept->bytes, ignored)) : 0;
  if (resumable && !ignored) download.SetResume(kept->bytes, keptBytes, ReadWhole(kept->validator));
  int64_t bytes = 0;
  const int done = download.Download(MapFileTarget(mapName + extension), expectedSize, &file, nullptr, bytes,
                                     &cancelFlag_, &display);
  const bool complete = done == 1 && !cancelFlag_;
  if (!kept) return complete ? 1 : 0;
  if (complete) {
    RemoveKept(kept->bytes, kept->validator);
    return 1;
  }
  // What arrived stays for a retry when the server named the version it sent.
  if (bytes > 0 && !download.Validator().empty()) {
    std::filesystem::rename(file.TemporaryPath(), kept->bytes, ignored);
    if (!ignored) std::ofstream(kept->validator, std::ios::binary) << download.Validator();
  }
  return 0;
}

int CMapDownloadDlg::DownloadMap() {
  cancelFlag_ = 0;
  std::string replyText;
  {
    CMapDownload request(serverSite_);
    int64_t bytes = 0;
    if (!request.Download(requestUrl, 1, nullptr, &replyText, bytes, &cancelFlag_, nullptr) || cancelFlag_) return 0;
  }
  const std::optional<AreaReply> parsed = ParseAreaReply(replyText);
  if (!parsed) return 0;
  reply = *parsed;
  mapName = Narrow8(reply.name);
  const CString folder = targetFolder_ + kDocumentsFolder;
  if (!CheckFreeSpace(folder, reply.size)) return 0;
  const CString mapPath = folder + u"\\" + mapName + kMapExtension;
  const CString indexPath = folder + u"\\" + mapName + kIndexExtension;
  if (Exists(mapPath) && AskYesNo(u"Map file:\r\n" + mapPath + u"\r\nexists. Overwrite?", 0) != kYes) return 0;
  const std::optional<std::string> mapHost = platform::DeviceToHost(mapPath);
  const std::optional<std::string> indexHost = platform::DeviceToHost(indexPath);
  if (!mapHost || !indexHost) return 0;
  // Both files arrive beside their targets and replace them only once both are complete:
  // a failure or a cancel leaves the map the user had.
  platform::StreamingReplacement mapFile{std::filesystem::path(*mapHost)};
  platform::StreamingReplacement indexFile{std::filesystem::path(*indexHost)};
  const KeptTransfer kept{std::filesystem::path(*mapHost + kKeptSuffix),
                          std::filesystem::path(*mapHost + kValidatorSuffix)};
  DropOtherKeptTransfers(std::filesystem::path(*mapHost).parent_path(), std::filesystem::path(*mapHost));
  progress.ShowWindow(SW_SHOW);
  if (!DownloadFile(kMapExtension, mapPath, mapFile, reply.size, false, &kept)) return 0;
  if (!DownloadFile(kIndexExtension, indexPath, indexFile, reply.size, true, nullptr)) return 0;
  if (!CommitPairWhilePumping(mapFile, indexFile)) {
    ShowMessageBox(u"Could not create file:\r\n" + mapPath + u"\r\nIt may be opened already.", 1, 0, 0);
    return 0;
  }
  return 1;
}
