// The waypoint book on storage: one load of the whole file and whole-file writes, shared by
// the favorite save, the favorites picker and the export.
#pragma once

#include <string>
#include <vector>

#include "places/places_state.h"
#include "places/waypoint_book_file.h"

enum class BookLoad {
  kRead,
  kMissing,  // no book yet: no entries
  // Damaged, over the size bound or unreadable: "Favorites database ERROR." has been shown
  // and the file is kept as it is.
  kFailed,
};

class CWaypointBook : public CCmdTarget {
 public:
  // `entries` receives the entry texts (the stored 8-bit form, without '*').
  CWaypointBook(const CString& path, std::vector<std::string>& entries);

  // Reads the whole book. An older book is converted and replaced whole by the converted
  // one (a failed replacement leaves it for the next load; the entries are read either way).
  BookLoad Load();

  // 0 when an entry of exactly this name exists (index = its position), 1 otherwise (index
  // = where the name goes to keep the order).
  int FindName(const CString& name, int& index) const;

  // Replaces the file with the entries and `entry`: mode 6 replaces entries[index], any
  // other mode inserts before it (appends at the end). 1 on success; 0 after
  // "Create File Error", the old file kept. An empty entry writes nothing and gives 1.
  int Write(int mode, int index, const std::string& entry);

  // name + " already exists. \r\n\r\nOverwrite?": 1 for yes.
  static int AskOverwrite(const CString& name);

 private:
  CString path_;
  std::vector<std::string>& entries_;
};

// Replaces the book with these entries: false when it could not be written, the old file
// kept.
bool ReplaceWaypointBook(const CString& path, const std::vector<std::string>& entries);
