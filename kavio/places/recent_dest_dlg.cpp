/*
 * Offers the stored destinations in a pick list and keeps the chosen one. Run loads the texts,
 * builds one display row for each and reports the outcome through its return value, `chosen` and
 * `back`.
 */
#include "places/recent_dest_dlg.h"

#include <optional>

#include "frame/message_box.h"
#include "frame/pick_list_dlg.h"
#include "frame/utility.h"
#include "places/recent_destinations_file.h"
#include "places/user_files.h"

namespace {

constexpr const char16_t* kTitle = u"Recent Destinations";
constexpr const char16_t* kNothingStored = u"No recent destination found.";

}  // namespace

BOOL CRecentDestDlg::LoadRecentDestinations() {
  // Emptied before reading, so a failed load leaves no texts from an earlier one.
  texts.clear();
  const kavio::UserFile file = kavio::ReadUserFilePrefix(kRecentDestinationsPath, kavio::kRecentFileMaxBytes);
  if (file.status != kavio::UserFileStatus::kRead) return FALSE;
  const std::optional<kavio::RecentDestinations> stored = kavio::ParseRecentDestinations(file.bytes);
  if (!stored) return FALSE;
  for (const std::string& bytes : *stored) {
    CString text;
    NarrowToCString(bytes.c_str(), text);
    texts.push_back(text);
  }
  return TRUE;
}

int CRecentDestDlg::Run() {
  if (!LoadRecentDestinations()) {
    ShowMessageBox(kNothingStored, 1, 0, 0);
    return 0;
  }
  std::vector<CString> rows;
  // Rows keep the order of `texts`, so the selected row number also finds the stored text, which
  // is what `chosen` receives instead of the display form.
  for (const CString& text : texts) rows.push_back(kavio::RecentDestinationRow(text));
  CPickListDlg list(parent_, rows.data());
  list.title = kTitle;
  list.count = static_cast<int>(rows.size());
  list.extraButton = 1;
  const INT_PTR result = list.DoModal();
  if (result == IDOK && list.selected >= 0 && list.selected < list.count) {
    chosen = texts[static_cast<size_t>(list.selected)];
    return 1;
  }
  // Set to 1 only when the list ended without OK and its extra button was pressed; a plain cancel
  // gives 0.
  back = result != IDOK && list.extraPressed ? 1 : 0;
  return 0;
}
