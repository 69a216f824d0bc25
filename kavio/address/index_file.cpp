/*
 * Feeds an open file to the index readers in pieces, and takes the map version and start centre
 * from its header. A lookup by path opens the file, has ReadHeader copy the first block into the
 * header buffer, parses that buffer and closes the file before it returns. The buffer outlives the
 * close, so what it holds belongs to the last header read with success.
 */
#include "address/index_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frame/index_centre.h"
#include "frame/message_box.h"
#include "frame/utility.h"

namespace {

// The file layer reads at most this much in one call.
constexpr std::size_t kMaxReadPiece = 1 << 30;
constexpr double kOldestVersion = 0.95;
constexpr double kNewestVersion = 8.95;
constexpr UINT kOpenFlags = CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary;
constexpr const char16_t* kOpenError = u"Error to open index file";
constexpr const char16_t* kDamaged = u"Notify Ordwell for this index file error!";

}  // namespace

CIndexFile::~CIndexFile() { std::free(header); }

std::uint64_t CFileSource::Size() const {
  // A file not yet open has nothing to read; its size is taken once it is.
  if (!file_.IsOpen()) return 0;
  if (!size_) size_ = file_.GetLength();
  return *size_;
}

std::size_t CFileSource::ReadAt(std::uint64_t offset, char* out, std::size_t count) {
  // A larger offset would turn negative in the cast to LONGLONG; the 0 looks like a short read to
  // the caller.
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return 0;
  file_.Seek(static_cast<LONGLONG>(offset), CFile::begin);
  std::size_t done = 0;
  // A count of 2.5 GiB goes as pieces of 1, 1 and 0.5 GiB, each small enough for UINT. A piece
  // that comes back short ends the loop, and the caller sees the smaller total.
  while (done < count) {
    const UINT piece = static_cast<UINT>(std::min<std::size_t>(count - done, kMaxReadPiece));
    const UINT got = file_.Read(out + done, piece);
    done += got;
    if (got < piece) break;
  }
  return done;
}

int CIndexFile::ReadHeader() {
  // Cleared first, so that after a return of 0 a false flag means the allocation failed and not
  // the header.
  headerDamaged = false;
  CFileSource source(file);
  std::string text;
  if (!kavio::inx::ReadBlock(source, 0, text, kavio::inx::kMaxHeaderLength)) {
    headerDamaged = true;
    return 0;
  }
  if (!ReallocBuffer(&header, text.size())) return 0;
  std::memcpy(header, text.c_str(), text.size() + 1);
  return 1;
}

std::optional<kavio::inx::Version> CIndexFile::ReadVersion() {
  const std::optional<kavio::inx::Version> version = header ? kavio::inx::ParseVersion(header) : std::nullopt;
  if (version) noDecimalPoint = version->noDecimalPoint;
  return version;
}

double CIndexFile::ParseMapVersion() { return ReadVersion().value_or(kavio::inx::Version{}).value; }

BOOL CIndexFile::OpenAndRead(LPCTSTR path) {
  if (!file.Open(path, kOpenFlags)) return FALSE;
  if (ReadHeader()) return TRUE;
  file.Close();
  return FALSE;
}

int CIndexFile::CheckMapVersion(LPCTSTR path) {
  if (!file.Open(path, kOpenFlags)) {
    ShowMessageBox(kOpenError, 1, 0, 0);
    return 0;
  }
  const bool read = ReadHeader();
  // The buffer may still hold an earlier header, so it is parsed only when this read succeeded.
  const std::optional<kavio::inx::Version> version = read ? ReadVersion() : std::nullopt;
  file.Close();
  if (!version) {
    // A damaged header would otherwise end the lookup without a word; a failed allocation
    // has had its message.
    if (read || headerDamaged) ShowMessageBox(kDamaged, 1, 0, 0);
    return 0;
  }
  // Both ends pass. The message rounds to two decimals, so a refused 8.951 shows as 8.95.
  if (version->value >= kOldestVersion && version->value <= kNewestVersion) return 1;
  CString text;
  text.Format(u"Map version %0.2f is incompatible with application.", version->value);
  ShowMessageBox(text, 1, 0, 0);
  return 0;
}

double CIndexFile::GetMapVersion(LPCTSTR path) {
  if (!OpenAndRead(path)) return 0;
  const double version = ParseMapVersion();
  file.Close();
  return version;
}

CString CIndexFile::GetMapVersionText(LPCTSTR path) {
  CString text;
  if (!OpenAndRead(path)) return text;
  const std::optional<kavio::inx::Version> version = ReadVersion();
  file.Close();
  // A damaged version field leaves the text empty, where GetMapVersion gives 0.
  if (version) text.Format(u"%0.2f", version->value);
  return text;
}

BOOL CIndexFile::ReadMapCentre(LPCTSTR path, BinPoint& centre) {
  if (!file.Open(path, kOpenFlags)) {
    ShowMessageBox(kOpenError, 1, 0, 0);
    return FALSE;
  }
  const BOOL found = ReadHeader() && ParseIndexCentre(header, centre);
  file.Close();
  return found;
}
