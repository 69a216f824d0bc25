#include "places/map_download.h"

#include <algorithm>
#include <vector>

#include "frame/message_box.h"
#include "frame/utility.h"
#include "places/online_request.h"
#include "places/online_servers.h"
#include "places/online_texts.h"
#include "platform/clock.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kServerError = "$ERROR|";
constexpr int kHttpOk = 200;
constexpr int kHttpPartial = 206;
constexpr std::string_view kEtagMark = "E:";
constexpr std::string_view kLastModifiedMark = "L:";
constexpr int kFullPercent = 100;
constexpr int64_t kBytesPerKb = 1024;

constexpr LPCTSTR kReadError = u"Could not read data from server";

CString Narrow8ToCString(const std::string& text) {
  CString out;
  NarrowToCString(text.c_str(), out);
  return out;
}

int Percent(int64_t bytes, int64_t expected) {
  if (expected <= 0) return kFullPercent;
  return static_cast<int>(std::min<int64_t>(kFullPercent, bytes * kFullPercent / expected));
}

void ShowProgress(const DownloadDisplay& display, int64_t bytes, int64_t expected) {
  const int percent = Percent(bytes, expected);
  if (display.bar && percent > display.bar->GetPos()) display.bar->SetPos(percent);
  if (display.text) {
    CString line;
    line.Format(u"%s\r\n%lld of %lld KB", display.path.GetString(), static_cast<long long>(bytes / kBytesPerKb),
                static_cast<long long>(expected / kBytesPerKb));
    display.text->SetWindowText(line);
  }
}

}  // namespace

CMapDownload::CMapDownload(int serverSite) : base_(ServiceBase(serverSite, ServerRole::kMap)) {}

CMapDownload::~CMapDownload() { Close(); }

int CMapDownload::Open() {
  // The connect waits as the transfer does: the dialog stays live and Cancel ends it.
  const Reach reach =
      ReachInternet(base_.port, CString(platform::Utf8ToUtf16(base_.host).c_str()), connection_, [this] {
        PumpMessages(kMessagesPerChunk);
        return Cancelled();
      });
  if (reach == Reach::kNoConnection) ShowMessageBox(kNoConnectionText, 1, 0, 0);
  return reach == Reach::kReached ? 1 : 0;
}

void CMapDownload::SetResume(std::filesystem::path partial, int64_t bytes, std::string validator) {
  partial_ = std::move(partial);
  partialBytes_ = bytes;
  partialValidator_ = std::move(validator);
}

int CMapDownload::OpenUrl(const CString& target) {
  validator_.clear();
  request_ = std::make_unique<platform::HttpGet>();
  request_->SetWaitingHook([this] {
    PumpMessages(kMessagesPerChunk);
    if (Cancelled() && request_) request_->Cancel();
  });
  const std::string agent = WideToNarrowString(std::u16string_view(kAgent));
  const std::string path = WideToNarrowString(std::u16string_view(target.GetString(), target.GetLength()));
  std::vector<std::string> headers;
  const bool resuming = partialBytes_ > 0;
  if (resuming) headers.push_back("Range: bytes=" + std::to_string(partialBytes_) + "-");
  if (request_->Open(base_, path, agent, headers) &&
      (request_->Status() == kHttpOk || (resuming && request_->Status() == kHttpPartial))) {
    const std::string etag = request_->Header("ETag");
    const std::string modified = request_->Header("Last-Modified");
    if (!etag.empty())
      validator_ = std::string(kEtagMark) + etag;
    else if (!modified.empty())
      validator_ = std::string(kLastModifiedMark) + modified;
    return 1;
  }
  request_.reset();
  return 0;
}

// A 206 continues the kept bytes only when it starts where they end and comes under the
// validator they were fetched with.
bool CMapDownload::ResumeAccepted() const {
  if (!request_ || request_->Status() != kHttpPartial || validator_.empty() || validator_ != partialValidator_)
    return false;
  const std::string range = request_->Header("Content-Range");
  return range.starts_with("bytes " + std::to_string(partialBytes_) + "-");
}

bool CMapDownload::StoreValidator() const {
  if (validatorFile_.empty()) return true;
  std::error_code ignored;
  if (validator_.empty()) return std::filesystem::remove(validatorFile_, ignored) || !ignored;
  return platform::ReplaceFile(validatorFile_, validator_);
}

// Opens the request, resuming where that is sound: the kept bytes become the file's start
// as they lie on the disk, never read back.
int CMapDownload::OpenResumed(const CString& target, platform::StreamingReplacement* file, int64_t& bytes) {
  if (!OpenUrl(target)) return 0;
  if (file && !StoreValidator()) return 0;
  if (partialBytes_ <= 0 || !file) return 1;
  if (ResumeAccepted()) {
    if (!file->ContinueFrom(partial_, static_cast<uintmax_t>(partialBytes_))) return 0;
    bytes += partialBytes_;
    return 1;
  }
  if (request_->Status() == kHttpOk) return 1;
  // A range the server could not honour as asked: the whole map again.
  partialBytes_ = 0;
  return OpenUrl(target) && StoreValidator() ? 1 : 0;
}

// Painting the bar and the text at every piece took most of a fast transfer's time:
// they are shown again when the percentage moves, else at most every kProgressIntervalMs.
bool CMapDownload::ProgressDue(int64_t bytes, int64_t expected) {
  const int percent = Percent(bytes, expected);
  const uint64_t now = platform::CurrentClock().NowMs();
  if (percent == shownPercent_ && now - shownAtMs_ < kProgressIntervalMs) return false;
  shownPercent_ = percent;
  shownAtMs_ = now;
  return true;
}

// Asking the window system for its events at every piece of 4 KB took half of a fast
// transfer's time, and every 32 KB still a quarter; every kPumpIntervalMs answers a tap as
// soon. Real time, not the program's clock: what is paced is this thread's work.
bool CMapDownload::PumpDue() {
  const auto now = std::chrono::steady_clock::now();
  if (now - pumpedAt_ < std::chrono::milliseconds(kPumpIntervalMs)) return false;
  pumpedAt_ = now;
  return true;
}

int CMapDownload::ReadChunk(char* buffer, size_t size, size_t& count) {
  count = 0;
  if (!request_) return 0;
  const long got = request_->Read(buffer, size);
  if (got < 0) return 0;
  count = static_cast<size_t>(got);
  return 1;
}

void CMapDownload::Close() {
  request_.reset();
  if (connection_) ReleaseInternet(connection_, 0);
}

void CMapDownload::PumpMessages(int count) { PumpWaitingMessages(count); }

std::optional<int64_t> CMapDownload::ContentLength() const {
  return request_ ? request_->ContentLength() : std::nullopt;
}

int CMapDownload::Download(const CString& target, int64_t expectedSize, platform::StreamingReplacement* file,
                           std::string* text, int64_t& bytes, const int* cancelFlag, const DownloadDisplay* display) {
  CWaitCursor wait;
  cancelFlag_ = cancelFlag;
  writeFailed_ = false;
  shownPercent_ = -1;
  if (!Open()) return Cancelled() ? 1 : 0;
  if (!OpenResumed(target, file, bytes)) {
    Close();
    if (Cancelled()) return 1;
    ShowMessageBox(kOpenRequestErrorText, 1, 0, 0);
    return 0;
  }
  const int result =
      ReadLoop(sizeFromReply_ ? ContentLength().value_or(expectedSize) : expectedSize, file, text, bytes, display);
  Close();
  return result;
}

// Reads to the reply's end; the caller closes.
int CMapDownload::ReadLoop(int64_t expectedSize, platform::StreamingReplacement* file, std::string* text,
                           int64_t& bytes, const DownloadDisplay* display) {
  if (text) text->clear();
  std::string chunk(kChunkBytes, '\0');
  for (bool first = true;; first = false) {
    size_t count = 0;
    if (!ReadChunk(chunk.data(), kChunkBytes, count)) {
      if (Cancelled()) return 1;
      ShowMessageBox(kReadError, 1, 0, 0);
      return 0;
    }
    const std::string_view piece(chunk.data(), count);
    if (first && piece.starts_with(kServerError)) {
      const std::string_view message = piece.substr(kServerError.size());
      ShowMessageBox(Narrow8ToCString(std::string(message.substr(0, message.find(kLineEnd)))), 1, 0, 0);
      return 0;
    }
    bytes += static_cast<int64_t>(count);
    if (file) {
      if (!file->Write(piece)) {
        writeFailed_ = true;
        ShowMessageBox(u"Could not write file:\r\n" + (display ? display->path : CString()), 1, 0, 0);
        return 0;
      }
    } else if (text) {
      text->append(piece.substr(0, kMaxAreaReplyLine - std::min(kMaxAreaReplyLine, text->size())));
      // Only the first line counts: the rest of a long reply is not waited for.
      if (text->find(kLineEnd) != std::string::npos || text->size() >= kMaxAreaReplyLine) return 1;
    }
    if (display && ProgressDue(bytes, expectedSize)) ShowProgress(*display, bytes, expectedSize);
    if (count < kChunkBytes) {
      // An empty body is no file, whatever its length said; the map must reach its size.
      if (file && (bytes == 0 || (!sizeFromReply_ && bytes < expectedSize))) {
        ShowMessageBox(kReadError, 1, 0, 0);
        return 0;
      }
      return 1;
    }
    // Waits for the network pump at every tick of their own.
    if (PumpDue()) PumpMessages(kMessagesPerChunk);
    if (Cancelled()) return 1;
  }
}
