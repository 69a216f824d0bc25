// Found points of interest on the map view: the category table, the found sets read from the
// categories' files, their list, one point's details and what the user does with it, and the
// points under a hold of the stylus.
#include <algorithm>
#include <cstdlib>

#include "frame/check_list_dlg.h"
#include "frame/latin1.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "frame/pick_list_dlg.h"
#include "frame/scramble.h"
#include "navigation/nmea_receiver.h"
#include "places/poi_files.h"
#include "places/poi_info.h"
#include "places/user_files.h"
#include "platform/file.h"

namespace {

// Categories, sets and the checklist rows share one index: a category's place in the table is also
// its slot in the sets, so all of them must stay in the same order. Choosing categories streams
// their files into the shown sets and redraws the map. From there a point is reached through the
// current list, which is filled either from a single chosen category or from the points near a
// screen position. Rows offered to the user and the details both index that current list, so it
// must be filled before either is used. Details can lead on to a stop or to a new destination and
// route.
constexpr char16_t kSelectPoisTitle[] = u"Select One or More POI";
constexpr char16_t kPoisFoundTitle[] = u"POIs Found";
constexpr char16_t kKeywordTitle[] = u"Keyword of POI Name";
constexpr char16_t kCategoriesTitle[] = u"Categories";
constexpr char16_t kRefreshRow[] = u"Refresh This List...";
// A category name holding this marks the row of every category.
constexpr char16_t kAllCategoriesMark[] = u"(All";

constexpr int kListMode = 0;
constexpr int kDetailsMode = 1;
constexpr int kCategoryList = 0;
constexpr char kValidFix = 'A';
// Bytes read from a POI file at a time: records are cut across reads.
constexpr UINT kReadChunk = 64 * 1024;

}  // namespace

int CMapView::LoadPoiCategoryList() {
  // Emptied first, so that each failing return leaves no categories and the loops over them do
  // nothing.
  places.pois.categories.clear();
  kavio::UserFile file = kavio::ReadUserFile(kavio::kPoiCategoryListPath, kavio::kPoiCategoryListMaxBytes);
  // As the city list: what cannot be read is named and left as it is.
  if (file.status == kavio::UserFileStatus::kUnreadable) {
    ShowUnreadableFile(kavio::kPoiCategoryListPath);
    return 0;
  }
  if (file.status != kavio::UserFileStatus::kRead) {
    // One refresh and one second read: if the list is still not readable then, the caller gets 0
    // instead of another try.
    RefreshServerLists(kCategoryList);
    file = kavio::ReadUserFile(kavio::kPoiCategoryListPath, kavio::kPoiCategoryListMaxBytes);
    if (file.status != kavio::UserFileStatus::kRead) return 0;
  }
  places.pois.categories = kavio::ReadPoiCategoryList(file.bytes);
  return places.pois.categories.empty() ? 0 : 1;
}

// Fills `present` in step with the categories, 1 where the file opens and is long enough. The
// result tells whether at least one such file exists.
BOOL CMapView::FindDownloadedPoiFiles(std::vector<int>& present) {
  const std::vector<PoiCategory>& categories = places.pois.categories;
  present.assign(categories.size(), 0);
  BOOL any = FALSE;
  for (size_t i = 0; i < categories.size(); ++i) {
    const CString path = kavio::PoiFilePath(categories[i].code);
    CFile file;
    if (!file.Open(path, CFile::modeRead)) continue;
    const ULONGLONG length = file.GetLength();
    // Closed before the length is judged, because Windows does not delete a file that this handle
    // still holds open.
    file.Close();
    if (length < kavio::kMinPoiFileBytes) {
      DeleteFile(path);
      continue;
    }
    present[i] = 1;
    any = TRUE;
  }
  return any;
}

// Streams one category's file into its set; FALSE when the file cannot be opened.
static BOOL ReadPoiFileInto(CMapView& view, int category, const CString& path) {
  CFile file;
  if (!file.Open(path, CFile::modeRead)) return FALSE;
  kavio::PoiRecordSplitter splitter;
  std::string chunk(kReadChunk, '\0');
  size_t total = 0;
  auto add = [&](std::string_view record) { view.AddFoundPoiRecord(category, kavio::WidenLatin1(record)); };
  // A file beyond the bound is damaged: what lies past it is not read.
  while (total < kavio::kPoiFileMaxBytes) {
    const UINT read = file.Read(chunk.data(), kReadChunk);
    if (read == 0) break;
    total += read;
    // Only the bytes just read are unscrambled and fed on: after a short read the rest of the
    // buffer still holds the previous chunk.
    ScrambleXor7F(std::span(chunk.data(), read));
    splitter.Feed(std::string_view(chunk.data(), read), add);
  }
  splitter.Finish(add);
  return TRUE;
}

void CMapView::LoadFoundPois() {
  const std::vector<PoiCategory>& categories = places.pois.categories;
  for (size_t i = 0; i < categories.size(); ++i) {
    FoundPoiSet& set = places.pois.sets[i];
    if (!set.shown) continue;
    // Records are appended, so without this a second load would list each point twice. It also
    // leaves the set empty when its file does not open; the loop then goes on to the next
    // category.
    set.pois = {};
    const CString path = kavio::PoiFilePath(categories[i].code);
    if (!ReadPoiFileInto(*this, static_cast<int>(i), path)) ShowMessageBox(kavio::kPoiErrorToOpen + path, 1, 0, 0);
  }
  places.pois.shown = 1;
  RedrawInPlace();
}

void CMapView::AddFoundPoiRecord(int category, const CString& record) {
  if (category < 0 || category >= kMaxPoiCategories) return;
  std::string bytes(static_cast<size_t>(record.GetLength()), '\0');
  // Undoes the widening done by the file reader: each character came from one Latin-1 byte, so the
  // cast gives that byte back unchanged.
  for (int i = 0; i < record.GetLength(); ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(record[i]);
  const std::optional<kavio::FoundPoi> poi = kavio::ParseFoundPoiRecord(bytes);
  // A record that does not parse is dropped without a message, and the rest of the file still
  // loads.
  if (!poi) return;
  PoiList& list = places.pois.sets[static_cast<size_t>(category)].pois;
  // The three lists grow together, so that one index finds a point's latitude, longitude and name.
  list.latitudes.push_back(poi->latitude);
  list.longitudes.push_back(poi->longitude);
  list.names.push_back(poi->name);
}

// The current list's lines, as the pick lists show them.
static std::vector<CString> CurrentPoiLines(CMapView& view) {
  std::vector<CString> lines(view.places.pois.current.names.size());
  for (size_t i = 0; i < lines.size(); ++i) view.HandleFoundPoi(static_cast<int>(i), kListMode, lines[i]);
  return lines;
}

// Lists the first shown category and no other, which is why it is called only after exactly one
// was ticked.
void CMapView::ShowFoundPoiList() {
  const std::vector<PoiCategory>& categories = places.pois.categories;
  for (size_t i = 0; i < categories.size(); ++i) {
    const FoundPoiSet& set = places.pois.sets[i];
    if (!set.shown) continue;
    if (set.pois.names.empty()) return;
    // Copied because the lines and the details are both looked up in the current list, not in the
    // set.
    places.pois.current = set.pois;
    const int chosen = PickListRow(this, categories[i].name, CurrentPoiLines(*this));
    CString unused;
    if (chosen != CPickListDlg::kNoChoice) HandleFoundPoi(chosen, kDetailsMode, unused);
    return;
  }
}

// No position to start from: the route starts at the middle of the map.
static void EnsureRouteStart(CMapView& view) {
  const BOOL fix = view.IsGpsOn() && theNmeaReceiver.Snapshot().status == kValidFix;
  // A GPS fix or an origin already set is kept; the map centre serves only when both are lacking.
  if (fix || view.routeState.origin.count > 0) return;
  BinPoint centre{};
  view.GetViewCentreMapPoint(centre);
  view.SetOriginAtPoint(centre);
}

// A stop at the point, named as the details show the point.
static void AddPoiStop(CMapView& view, const BinPoint& point, const CString& name) {
  RouteState& route = view.routeState;
  if (route.stopCount >= kMaxStops) {
    view.ReportMultiStopLimit();
    return;
  }
  if (!view.AddFoundStreetAsStop(point)) return;
  // The new stop is last in the order, and the order gives the slot of its text: with three stops
  // the name goes to slot stopOrder[2].
  route.stopTexts[route.stopOrder[route.stopCount - 1]] = name;
  view.Redraw();
}

// Returns 0 only for an index outside the current list; a closed dialog or an unknown mode still
// gives 1. `text` is written in list mode alone.
int CMapView::HandleFoundPoi(int index, int mode, CString& text) {
  const PoiList& current = places.pois.current;
  if (index < 0 || static_cast<size_t>(index) >= current.names.size()) return 0;
  const size_t at = static_cast<size_t>(index);
  const kavio::PoiEntryFields fields = kavio::SplitPoiEntry(current.names[at]);
  if (mode == kListMode) {
    const CMainFrame* frame = GetMainFrame();
    text = kavio::PoiListLine(fields, frame && frame->nonUsLocale);
    return 1;
  }
  if (mode != kDetailsMode) return 1;
  CPoiInfo info;
  info.line1 = fields.name1;
  info.line2 = fields.name2;
  info.addressLine = kavio::PoiAddressLine(fields);
  info.phone = fields.phone;
  info.extra = fields.extra;
  EnsureRouteStart(*this);
  if (info.ShowDetails() != CPoiInfo::kActOnPoi) return 1;
  // A map point takes x first, so longitude comes before latitude here, while the point's text is
  // asked for latitude first.
  const BinPoint point{current.longitudes[at], current.latitudes[at]};
  const CString pointText = kavio::PoiPointText(point.y, point.x);
  if (info.mark == CPoiInfo::kMarkStop) {
    AddPoiStop(*this, point, kavio::PoiStopName(fields, pointText));
    return 1;
  }
  // The address texts change only once the destination itself has been set, so a refusal leaves
  // the old ones standing.
  if (SetFoundStreetAsDestination(point) != 1) return 1;
  address.destinationText = kavio::PoiDestinationText(fields, pointText);
  SplitDestinationAddress();
  // Read after the split, which renews the lines from the text assigned above.
  destinationName = address.destinationLines[0];
  OnNewRoute(TRUE);
  return 1;
}

// Drops the ticks along with the points, but keeps the category table. It does not redraw; that is
// left to the caller.
void CMapView::ClearFoundPois() {
  places.pois.shown = 0;
  for (FoundPoiSet& set : places.pois.sets) set = {};
  places.pois.current = {};
}

int CMapView::FindPoisNearPoint(const BinPoint& point, int tx, int ty) {
  PoiList& current = places.pois.current;
  current = {};
  // Widened to 64 bits so that the differences cannot overflow: 2,000,000,000 less -2,000,000,000
  // is 4,000,000,000, too large for 32 bits.
  const int64_t x = point.x, y = point.y;
  for (size_t c = 0; c < places.pois.categories.size(); ++c) {
    const FoundPoiSet& set = places.pois.sets[c];
    if (!set.shown) continue;
    const PoiList& pois = set.pois;
    for (size_t i = 0; i < pois.names.size(); ++i) {
      // A box, not a circle, with its edges included: for a `ty` of 50, a latitude 50 away is kept
      // and one 51 away is skipped.
      if (std::llabs(pois.latitudes[i] - y) > ty || std::llabs(pois.longitudes[i] - x) > tx) continue;
      current.latitudes.push_back(pois.latitudes[i]);
      current.longitudes.push_back(pois.longitudes[i]);
      current.names.push_back(pois.names[i]);
    }
  }
  return static_cast<int>(current.names.size());
}

// TRUE means that points were found here, even if the user then closed the list without choosing.
BOOL CMapView::ShowPoisAtScreenPoint(int x, int y) {
  int tx = 0, ty = 0;
  GetTapTolerance(x, y, tx, ty);
  BinPoint at{};
  ScreenToMap(x, y, at, FALSE);
  const int count = FindPoisNearPoint(at, tx, ty);
  if (count == 0) return FALSE;
  // A single point skips the list and opens its details at once, as row 0.
  int chosen = 0;
  if (count > 1) chosen = PickListRow(this, kPoisFoundTitle, CurrentPoiLines(*this));
  CString unused;
  if (chosen != CPickListDlg::kNoChoice) HandleFoundPoi(chosen, kDetailsMode, unused);
  return TRUE;
}

// Returns the chosen row, which is also the category's index, or -1 when a question was left or
// the refresh was picked. Without a main frame the radius and limit read "0".
int CMapView::AskPoiKeywordAndCategory(CString& radius, CString& limit, CString& keyword) {
  const CMainFrame* frame = GetMainFrame();
  radius.Format(u"%d", frame ? frame->poiSearchRadius : 0);
  limit.Format(u"%d", frame ? frame->poiResultLimit : 0);
  CTextEntryDlg& entry = address.textEntry;
  if (entry.Ask({.title = kKeywordTitle}) != IDOK) return -1;
  keyword = entry.text;
  std::vector<CString> rows;
  for (const PoiCategory& category : places.pois.categories) rows.push_back(category.name);
  // Every category at once needs a keyword: without one its row gives way to the refresh.
  if (keyword.IsEmpty() && !rows.empty() && rows.back().Find(kAllCategoriesMark) >= 0)
    rows.back() = kRefreshRow;
  else
    rows.push_back(kRefreshRow);
  const int chosen = PickListRow(this, kCategoriesTitle, rows);
  if (chosen == CPickListDlg::kNoChoice) return -1;
  // The refresh is the last row in both cases. With categories A, B and "(All)", no keyword gives
  // three rows and the refresh is row 2; with a keyword row 2 is "(All)" and the refresh is row 3.
  if (chosen == static_cast<int>(rows.size()) - 1) {
    RefreshServerLists(kCategoryList);
    return -1;
  }
  return chosen;
}

void CMapView::OnViewPoisFound() {
  if (!LoadPoiCategoryList()) return;
  std::vector<int> present;
  if (!FindDownloadedPoiFiles(present)) {
    ShowMessageBox(kavio::kNoPoiFound, 1, 0, 0);
    return;
  }
  const std::vector<PoiCategory>& categories = places.pois.categories;
  const int count = static_cast<int>(categories.size());
  std::vector<CString> names;
  std::vector<int> shown;
  for (size_t i = 0; i < categories.size(); ++i) {
    names.push_back(categories[i].name);
    shown.push_back(places.pois.sets[i].shown);
  }
  // The dialog works on `shown`, a copy of the ticks, so that cancelling leaves the sets
  // untouched.
  CCheckListDlg dlg(this, present.data(), shown.data(), count, names.data());
  dlg.title = kSelectPoisTitle;
  dlg.iconMode = 0;
  if (dlg.DoModal() != IDOK) return;
  // Must come before the load, which reads only the sets marked as shown. An unticked set keeps
  // its points but is passed over in searches.
  for (size_t i = 0; i < categories.size(); ++i) places.pois.sets[i].shown = shown[i];
  LoadFoundPois();
  if (dlg.tickedCount == 1) ShowFoundPoiList();
}

void CMapView::OnClearPoisFound() {
  ClearFoundPois();
  RedrawInPlace();
}
