/*
 * Runs a category search from file to file: it scans the source in chunks, filters the matches by
 * keyword and writes the nearest ones to the target. The box and the records stay in the object
 * afterwards, where the accessors expose them. A failure shows its own message and returns 0.
 */
#include "places/poi_results.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "frame/message_box.h"
#include "places/user_files.h"
#include "platform/file.h"
#include "ui/afxshell.h"

namespace {

constexpr int kOneButton = 1;
constexpr std::size_t kReadChunkBytes = std::size_t{64} << 10;

void ShowPoiMessage(const CString& text) { ShowMessageBox(text, kOneButton, 0, 0); }

// Feeds the quick category file to the scan until it has what it needs; false when the file
// cannot be opened (a pipe, folder or device in its place is no file).
bool ScanQuickCategoryFile(const CString& source, kavio::PoiQuickScan& scan) {
  CFile file;
  if (!file.Open(source, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) return false;
  std::string chunk(kReadChunkBytes, '\0');
  std::size_t total = 0;
  while (total < kavio::kQuickCategoryFileMaxBytes) {
    // The last request shrinks to what is left under the size limit, so the total never passes it.
    const auto want = static_cast<UINT>(std::min(chunk.size(), kavio::kQuickCategoryFileMaxBytes - total));
    const std::size_t got = file.Read(chunk.data(), want);
    if (got == 0) break;
    total += got;
    // Stops when the scan has gone past the box or when a read comes back short, which is taken as
    // the end of the file.
    if (!scan.Feed(std::string_view(chunk.data(), got)) || got < want) break;
  }
  return true;
}

}  // namespace

int CPoiResults::SearchCategoryFile(const CString& source, const CString& target, double latitude, double longitude,
                                    double radius, int limit, const CString& keyword, int miles) {
  CWaitCursor wait;
  miles_ = miles;
  // SetSearchBox reads miles_, so the unit has to be stored first.
  SetSearchBox(latitude, longitude, radius);
  kavio::PoiQuickScan scan(box_);
  if (!ScanQuickCategoryFile(source, scan)) {
    ShowPoiMessage(CString(kavio::kPoiErrorToOpen) + source);
    return 0;
  }
  records_ = std::move(scan.Records());
  // Zero covers both an empty box and a keyword that matched nothing; the target is not touched in
  // either case.
  if (FilterByKeyword(keyword) == 0) {
    ShowPoiMessage(kavio::kNoPoiFound);
    return 0;
  }
  if (!kavio::ReplaceUserFile(target, kavio::WritePoiResults(records_, box_, limit))) {
    ShowPoiMessage(kavio::kCreateFileError);
    return 0;
  }
  return 1;
}

void CPoiResults::SetSearchBox(double latitude, double longitude, double radius) {
  // Only the value 1 means miles; any other number gives kilometres.
  box_ = kavio::MakePoiSearchBox(latitude, longitude, radius, miles_ == 1);
}

int CPoiResults::FilterByKeyword(const CString& keyword) {
  // Filters records_ in place, so a second call narrows what the first one left.
  kavio::FilterPoiRecordsByKeyword(records_, keyword);
  return static_cast<int>(records_.size());
}
