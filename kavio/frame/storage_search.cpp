// Searches over the storage cards and the main store, and the map catalogues.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "utility.h"

namespace {

// Both bits must be set: an ordinary folder lacks the temporary bit that marks a storage card.
constexpr DWORD kCardAttributes = FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_DIRECTORY;
constexpr char16_t kCataloguePattern[] = u"Atlora\\???_Atlora*.dat";
constexpr char16_t kCatalogueFolder[] = u"\\Atlora\\";
constexpr char16_t kMapExtension[] = u".tgx";
// A catalogue is read in pieces of this many bytes; a line must end within one.
constexpr UINT kCatalogueRead = 127;
constexpr size_t kLineEndLength = 2;  // "\r\n"
constexpr size_t kCatalogueNumbers = 4;
// This includes the closing zero, so a field may have at most 31 characters.
constexpr size_t kMaxNumberText = 32;

}  // namespace

// Roots come back without a closing backslash, as "\Card", and the caller adds the separator. A
// search that cannot start gives an empty list.
std::vector<CString> StorageCardRoots() {
  std::vector<CString> roots;
  WIN32_FIND_DATA data;
  HANDLE search = FindFirstFile(u"\\*", &data);
  if (search == INVALID_HANDLE_VALUE) return roots;
  do {
    if ((data.dwFileAttributes & kCardAttributes) == kCardAttributes) roots.push_back(u"\\" + CString(data.cFileName));
  } while (FindNextFile(search, &data));
  FindClose(search);
  return roots;
}

namespace {

// A decimal number in degrees: an optional '-', digits, an optional '.' and digits.
std::optional<double> DegreeField(std::string_view field) {
  const std::string_view body = field.starts_with('-') ? field.substr(1) : field;
  const size_t dot = body.find('.');
  const bool digitsOnly =
      std::all_of(body.begin(), body.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
  // With no point in the text, dot is npos and dot + 1 wraps to 0; the second search then finds
  // nothing either, and whole numbers pass.
  if (body.empty() || body == "." || !digitsOnly || body.find('.', dot + 1) != std::string_view::npos ||
      field.size() >= kMaxNumberText)
    return std::nullopt;
  char text[kMaxNumberText];
  // The view has no closing zero of its own, so the digits are copied and ended before they are
  // parsed.
  std::memcpy(text, field.data(), field.size());
  text[field.size()] = 0;
  return ParseDecimal(text);
}

// "name|x1!y1!x2!y2": true and the name when the rectangle holds the point. Lines that are
// broken or lie outside the world never match.
bool LineMatches(std::string_view line, double lon, double lat, std::string_view& name) {
  const size_t bar = line.find('|');
  if (bar == std::string_view::npos || bar == 0) return false;
  name = line.substr(0, bar);
  double v[kCatalogueNumbers];
  std::string_view rest = line.substr(bar + 1);
  for (size_t i = 0; i < kCatalogueNumbers; ++i) {
    // The last number takes all that is left, so a fifth field brings a '!' into it and fails the
    // digit test.
    const size_t bang = i + 1 < kCatalogueNumbers ? rest.find('!') : rest.size();
    if (bang == std::string_view::npos) return false;
    const auto value = DegreeField(rest.substr(0, bang));
    if (!value) return false;
    v[i] = *value;
    // After the last number bang + 1 lies beyond the end, where substr would throw; min holds it
    // at the end.
    rest = rest.substr(std::min(bang + 1, rest.size()));
  }
  // Only the success of the conversion matters here; the comparison below stays in degrees.
  POINT unused;
  if (!PointToMapUnits(v[0], v[1], unused) || !PointToMapUnits(v[2], v[3], unused)) return false;
  // The corners may come in either order and the borders count as inside: "A|12!50!10!48" matches
  // 11, 49 and also 10, 48.
  return std::min(v[0], v[2]) <= lon && lon <= std::max(v[0], v[2]) && std::min(v[1], v[3]) <= lat &&
         lat <= std::max(v[1], v[3]);
}

// Each pass seeks to the start of a line and reads a new piece, so whatever followed the line in
// the last piece is read again. A '\r' at index 20 moves the offset on by 22. A file that does not
// open adds no names.
void ScanCatalogue(const CString& path, double lon, double lat, std::vector<CString>& names) {
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return;
  char buffer[kCatalogueRead];
  ULONGLONG offset = 0;
  while (static_cast<int>(names.size()) < kMaxMapsAtPoint) {
    file.Seek(static_cast<LONGLONG>(offset), CFile::begin);
    const UINT got = file.Read(buffer, kCatalogueRead);
    if (got == 0) break;
    const std::string_view piece(buffer, got);
    const size_t cr = piece.find('\r');
    // Without a line end the whole piece is passed over, which keeps the loop moving; a last line
    // with no '\r' is therefore not matched.
    if (cr == std::string_view::npos) {
      offset += got;
      continue;
    }
    offset += cr + kLineEndLength;
    std::string_view name;
    if (LineMatches(piece.substr(0, cr), lon, lat, name)) {
      CString wide;
      NarrowToCString(std::string(name).c_str(), wide);
      names.push_back(wide + kMapExtension);
    }
  }
}

}  // namespace

// Fills the list anew, cards first and the main store last. The search returns bare file names, so
// a folder inside the pattern is absent from the paths built here.
void FindFilesOnStorage(std::vector<CString>& found, LPCTSTR pattern, BOOL includeMainStore) {
  found.clear();
  std::vector<CString> roots = StorageCardRoots();
  // The empty root is the main store: it gives the folders "\" and "\My Documents\".
  if (includeMainStore) roots.emplace_back();
  for (const CString& root : roots) {
    for (const CString& folder : {root + u"\\", root + u"\\My Documents\\"}) {
      WIN32_FIND_DATA data;
      HANDLE search = FindFirstFile(folder + pattern, &data);
      if (search == INVALID_HANDLE_VALUE) continue;
      do {
        found.push_back(folder + data.cFileName);
      } while (FindNextFile(search, &data));
      FindClose(search);
    }
  }
}

BOOL FileExistsOnStorage(LPCTSTR pattern) {
  std::vector<CString> found;
  FindFilesOnStorage(found, pattern, TRUE);
  return !found.empty();
}

// Stops at kMaxMapsAtPoint names, counted over all catalogues together. A map listed in two
// catalogues is returned twice.
int FindMapsAtPoint(double lon, double lat, std::vector<CString>& names) {
  names.clear();
  std::vector<CString> catalogues;
  FindFilesOnStorage(catalogues, kCataloguePattern, TRUE);
  for (const CString& found : catalogues) {
    if (static_cast<int>(names.size()) >= kMaxMapsAtPoint) break;
    // The pattern's folder was lost in the search and is put back here: "\Card\x.dat" is cut at 5
    // into "\Card" and "x.dat", and kCatalogueFolder goes between them.
    const int cut = found.ReverseFind(u'\\');
    ScanCatalogue(found.Left(cut) + kCatalogueFolder + found.Mid(cut + 1), lon, lat, names);
  }
  return static_cast<int>(names.size());
}
