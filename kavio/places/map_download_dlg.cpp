#include "places/map_download_dlg.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cinttypes>
#include <future>

#include "frame/message_box.h"
#include "frame/pick_list_dlg.h"
#include "frame/program_title.h"
#include "frame/utility.h"
#include "places/map_pair_check.h"
#include "places/query_text.h"
#include "places/wait_cancel_key.h"
#include "platform/device_paths.h"
#include "platform/disk_space.h"
#include "platform/file.h"
#include "platform/pair_commit.h"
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
constexpr LPCTSTR kReadError = u"Could not read data from server";
constexpr const char* kKeptSuffix = ".part";
constexpr const char* kValidatorSuffix = ".part.tag";
constexpr size_t kMaxValidatorBytes = 4096;
constexpr auto kCommitPumpInterval = std::chrono::milliseconds(CMapDownload::kPumpIntervalMs);

// The kept validator: a short text file, read only when it is a regular file.
std::string ReadValidator(const std::filesystem::path& path) {
  const int fd = platform::OpenRegularFile(path.c_str(), O_RDONLY);
  if (fd < 0) return {};
  std::string text(kMaxValidatorBytes, '\0');
  const ssize_t n = ::read(fd, text.data(), text.size());
  ::close(fd);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

void RemoveKept(const std::filesystem::path& bytes, const std::filesystem::path& validator) {
  std::error_code ignored;
  std::filesystem::remove(bytes, ignored);
  std::filesystem::remove(validator, ignored);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Transfers kept for other maps go once another map is chosen; only the names the program
// gives them ("<map>.TGX.part" and its ".part.tag", the map's name in the letter case it has
// on the disk), whatever else ends alike.
void DropOtherKeptTransfers(const std::filesystem::path& folder, const std::filesystem::path& keep) {
  const std::string bytesSuffix = Lower(CString(kMapExtension).ToUtf8() + kKeptSuffix);
  const std::string validatorSuffix = Lower(CString(kMapExtension).ToUtf8() + kValidatorSuffix);
  const std::string keptName = keep.filename().string();
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename().string();
    const bool ours = Lower(name).ends_with(bytesSuffix) || Lower(name).ends_with(validatorSuffix);
    std::error_code typeError;
    if (ours && !name.starts_with(keptName + ".") && entry.is_regular_file(typeError))
      std::filesystem::remove(entry.path(), ignored);
  }
}

// The pair's fsyncs wait for the file system's journal, which every writer of the disk
// shares: 60 to 200 ms on a busy one, however little of the pair is left to write. They run
// beside the dialog, whose messages keep being dispatched; a Cancel then comes too late,
// the pair goes in whole and the dialog ends with OK.
bool CommitPairWhilePumping(platform::StreamingReplacement& map, platform::StreamingReplacement& index) {
  std::future<bool> committed =
      std::async(std::launch::async, [&map, &index] { return platform::CommitPair(map, index); });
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
  if (kept) {
    download.SetValidatorFile(kept->validator);
    const int64_t keptBytes = KeptBytes(*kept);
    if (keptBytes > 0) download.SetResume(kept->bytes, keptBytes, ReadValidator(kept->validator));
  }
  int64_t bytes = 0;
  const int done = download.Download(MapFileTarget(mapName + extension), expectedSize, &file, nullptr, bytes,
                                     &cancelFlag_, &display);
  const bool complete = done == 1 && !cancelFlag_;
  if (!kept) return complete ? 1 : 0;
  if (complete) {
    RemoveKept(kept->bytes, kept->validator);
    return 1;
  }
  // What arrived stays for a retry when the network cut it or the user cancelled it and the
  // server named the version it sent; bytes that could not be written are not the map's.
  std::error_code ignored;
  if (!download.WriteFailed() && bytes > 0 && !download.Validator().empty())
    std::filesystem::rename(file.TemporaryPath(), kept->bytes, ignored);
  else if (download.WriteFailed() || !std::filesystem::exists(kept->bytes, ignored))
    RemoveKept(kept->bytes, kept->validator);
  return 0;
}

// The bytes of a kept transfer of this map that a retry continues: 0 without its validator.
int64_t CMapDownloadDlg::KeptBytes(const KeptTransfer& kept) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(kept.validator, error) || !std::filesystem::is_regular_file(kept.bytes, error))
    return 0;
  const std::uintmax_t bytes = std::filesystem::file_size(kept.bytes, error);
  return error ? 0 : static_cast<int64_t>(bytes);
}

// Both files arrived: they replace the pair only when their readers take them.
bool CMapDownloadDlg::PairReadable(const platform::StreamingReplacement& map,
                                   const platform::StreamingReplacement& index) {
  if (MapFileReadable(map.TemporaryPath()) && IndexFileReadable(index.TemporaryPath())) return true;
  ShowMessageBox(kReadError, 1, 0, 0);
  return false;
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
  const std::optional<std::string> mapHost = platform::DeviceToHost(folder + u"\\" + mapName + kMapExtension);
  const std::optional<std::string> indexHost = platform::DeviceToHost(folder + u"\\" + mapName + kIndexExtension);
  if (!mapHost || !indexHost) return 0;
  // The names as they are on the disk, whatever letter case the reply gave.
  mapPath = platform::HostToDevice(*mapHost).value_or(CString());
  const CString indexPath = platform::HostToDevice(*indexHost).value_or(CString());
  const std::filesystem::path hostFolder = std::filesystem::path(*mapHost).parent_path();
  platform::RecoverPairCommits(hostFolder);
  const KeptTransfer kept{std::filesystem::path(*mapHost + kKeptSuffix),
                          std::filesystem::path(*mapHost + kValidatorSuffix)};
  TakeKilledTransfer(std::filesystem::path(*mapHost), kept);
  if (!CheckFreeSpace(folder, reply.size - std::min(reply.size, KeptBytes(kept)))) return 0;
  if (Exists(mapPath) && AskYesNo(u"Map file:\r\n" + mapPath + u"\r\nexists. Overwrite?", 0) != kYes) return 0;
  // Both files arrive beside their targets and replace them only once both are complete:
  // a failure or a cancel leaves the map the user had.
  platform::StreamingReplacement mapFile{std::filesystem::path(*mapHost)};
  platform::StreamingReplacement indexFile{std::filesystem::path(*indexHost)};
  DropOtherKeptTransfers(hostFolder, std::filesystem::path(*mapHost));
  progress.ShowWindow(SW_SHOW);
  if (!DownloadFile(kMapExtension, mapPath, mapFile, reply.size, false, &kept)) return 0;
  if (!DownloadFile(kIndexExtension, indexPath, indexFile, reply.size, true, nullptr)) return 0;
  if (!PairReadable(mapFile, indexFile)) return 0;
  if (!CommitPairWhilePumping(mapFile, indexFile)) {
    ShowMessageBox(u"Could not create file:\r\n" + mapPath + u"\r\nIt may be opened already.", 1, 0, 0);
    return 0;
  }
  return 1;
}

// A transfer of this map that a kill cut short left its temporary and its validator: the
// bytes its write-back confirmed become the kept transfer. Without the validator, the
// temporary goes as any other when the download begins.
void CMapDownloadDlg::TakeKilledTransfer(const std::filesystem::path& map, const KeptTransfer& kept) {
  std::error_code error;
  if (std::filesystem::exists(kept.bytes, error) || !std::filesystem::is_regular_file(kept.validator, error)) return;
  if (!platform::KeepStreamCutShort(map, kept.bytes)) std::filesystem::remove(kept.validator, error);
}
