#include "places/poi_results.h"

#include <fstream>
#include <optional>

#include "frame/message_box.h"
#include "places/user_files.h"
#include "platform/device_paths.h"
#include "ui/afxshell.h"

namespace {

constexpr int kOneButton = 1;
constexpr std::size_t kReadChunkBytes = std::size_t{64} << 10;

void ShowPoiMessage(const CString& text) { ShowMessageBox(text, kOneButton, 0, 0); }

// Feeds the quick category file to the scan until it has what it needs; false when the file
// cannot be opened.
bool ScanQuickCategoryFile(const CString& source, kavio::PoiQuickScan& scan) {
  const std::optional<std::string> host = platform::DeviceToHost(source);
  if (!host) return false;
  std::ifstream in(*host, std::ios::binary);
  if (!in) return false;
  std::string chunk(kReadChunkBytes, '\0');
  std::size_t total = 0;
  while (in && total < kavio::kQuickCategoryFileMaxBytes) {
    in.read(chunk.data(),
            static_cast<std::streamsize>(std::min(chunk.size(), kavio::kQuickCategoryFileMaxBytes - total)));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    total += got;
    if (!scan.Feed(std::string_view(chunk.data(), got))) break;
  }
  return true;
}

}  // namespace

int CPoiResults::SearchCategoryFile(const CString& source, const CString& target, double latitude, double longitude,
                                    double radius, int limit, const CString& keyword, int miles) {
  CWaitCursor wait;
  miles_ = miles;
  SetSearchBox(latitude, longitude, radius);
  kavio::PoiQuickScan scan(box_);
  if (!ScanQuickCategoryFile(source, scan)) {
    ShowPoiMessage(CString(kavio::kPoiErrorToOpen) + source);
    return 0;
  }
  records_ = std::move(scan.Records());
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
  box_ = kavio::MakePoiSearchBox(latitude, longitude, radius, miles_ == 1);
}

int CPoiResults::FilterByKeyword(const CString& keyword) {
  kavio::FilterPoiRecordsByKeyword(records_, keyword);
  return static_cast<int>(records_.size());
}
