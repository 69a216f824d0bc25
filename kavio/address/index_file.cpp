#include "address/index_file.h"

#include <cstdlib>
#include <cstring>

#include "frame/index_centre.h"
#include "frame/message_box.h"
#include "frame/utility.h"
#include "platform/c_numbers.h"

namespace {

constexpr UINT kLengthField = 20;
// A header holds the length, the version, the centre, the area name and a few offsets: a
// length beyond this is a damaged file, not a header to allocate for.
constexpr long kMaxHeaderBytes = 65536;
constexpr char kSeparator = '!';
// Dividing gives the nearest double to the written value (895 -> 8.95); multiplying by 0.01
// would land just above 8.95 and refuse the newest maps.
constexpr double kHundredthsPerUnit = 100.0;
constexpr double kOldestVersion = 0.95;
constexpr double kNewestVersion = 8.95;
constexpr UINT kOpenFlags = CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary;
constexpr const char16_t* kOpenError = u"Error to open index file";

}  // namespace

CIndexFile::~CIndexFile() { std::free(header); }

int CIndexFile::ReadHeader() {
  if (!ReallocBuffer(&header, kLengthField)) return 0;
  file.SeekToBegin();
  const UINT got = file.Read(header, kLengthField);
  header[got] = 0;
  if (got < kLengthField) return 0;
  ScrambleAdd80(header);
  const long length = std::strtol(header, nullptr, 10);
  if (length < static_cast<long>(kLengthField) || length > kMaxHeaderBytes) return 0;
  const UINT size = static_cast<UINT>(length);
  if (!ReallocBuffer(&header, size)) return 0;
  file.SeekToBegin();
  const UINT read = file.Read(header, size);
  header[read] = 0;
  if (read < size) return 0;
  ScrambleAdd80(header);
  return 1;
}

double CIndexFile::ParseMapVersion() {
  char* field = header ? std::strchr(header, kSeparator) : nullptr;
  if (!field) return 0;
  ++field;
  if (char* end = std::strchr(field, kSeparator)) *end = 0;
  if (std::strchr(field, '.')) return platform::AtofC(field);
  noDecimalPoint = 1;
  return platform::AtofC(field) / kHundredthsPerUnit;
}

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
  if (!ReadHeader()) {
    file.Close();
    return 0;
  }
  const double version = ParseMapVersion();
  file.Close();
  if (version >= kOldestVersion && version <= kNewestVersion) return 1;
  CString text;
  text.Format(u"Map version %0.2f is incompatible with application.", version);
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
  text.Format(u"%0.2f", ParseMapVersion());
  file.Close();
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
