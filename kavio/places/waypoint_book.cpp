/*
 * Connects the waypoint book's byte format with the user's files and the message boxes. The
 * entries live in the caller's vector, held by reference, so it must outlive the book object. Load
 * fills it, FindName gives the index, and Write takes that index. A successful Write empties the
 * vector, so Load must run again before the next FindName or Write.
 */
#include "places/waypoint_book.h"

#include "frame/message_box.h"
#include "places/user_files.h"

namespace {
constexpr int kNameFound = 0;
constexpr int kNameNew = 1;
}  // namespace

CWaypointBook::CWaypointBook(const CString& path, std::vector<std::string>& entries) : path_(path), entries_(entries) {}

// The vector is emptied first, so a missing or failed book leaves no entries from an earlier load.
BookLoad CWaypointBook::Load() {
  entries_.clear();
  const kavio::UserFile file = kavio::ReadUserFile(path_, kavio::kWaypointBookMaxBytes);
  if (file.status == kavio::UserFileStatus::kMissing) return BookLoad::kMissing;
  kavio::WaypointBookContent content;
  if (file.status == kavio::UserFileStatus::kRead) content = kavio::ReadWaypointBook(file.bytes);
  if (file.status != kavio::UserFileStatus::kRead || content.outcome == kavio::BookReadOutcome::kDamaged) {
    ShowMessageBox(kavio::kFavoritesDatabaseError, 1, 0, 0);
    return BookLoad::kFailed;
  }
  if (content.outcome == kavio::BookReadOutcome::kConverted) ReplaceWaypointBook(path_, content.entries);
  entries_ = std::move(content.entries);
  return BookLoad::kRead;
}

int CWaypointBook::FindName(const CString& name, int& index) const {
  const kavio::BookPosition position = kavio::FindName(kavio::BookNameBytes(name), entries_);
  index = static_cast<int>(position.index);
  return position.found ? kNameFound : kNameNew;
}

int CWaypointBook::Write(int mode, int index, const std::string& entry) {
  if (entry.empty()) return 1;
  // Edits a copy, so a failed replacement leaves the loaded entries as they were.
  std::vector<std::string> written = entries_;
  kavio::WriteBookEntry(written, mode, static_cast<std::size_t>(index < 0 ? 0 : index), entry);
  if (!ReplaceWaypointBook(path_, written)) {
    ShowMessageBox(kavio::kCreateFileError, 1, 0, 0);
    return 0;
  }
  // The file is now ahead of the vector; emptying it keeps stale entries from being used.
  entries_.clear();
  return 1;
}

int CWaypointBook::AskOverwrite(const CString& name) {
  return AskYesNo(kavio::OverwriteQuestion(name), 0) == kYes ? 1 : 0;
}

bool ReplaceWaypointBook(const CString& path, const std::vector<std::string>& entries) {
  return kavio::ReplaceUserFile(path, kavio::SerializeWaypointBook(entries));
}
