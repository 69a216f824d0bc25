// Points of interest found in the maps: near a place, in the quick category files beside the
// map, whose nearest matches are listed like downloaded ones; else, and whenever the quick
// path cannot go on, by category and name in the POI section of the maps' address indexes.
#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <optional>
#include <variant>
#include <vector>

#include "address/country_tables.h"
#include "address/index_files.h"
#include "address/index_loaders.h"
#include "frame/button_menu_dlg.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "frame/pick_list_dlg.h"
#include "frame/utility.h"
#include "places/poi_category_dlg.h"
#include "places/poi_keyword_dlg.h"
#include "places/poi_map_choice.h"
#include "places/poi_results.h"
#include "resources/resource.h"

namespace {

// The place modes of the three commands, as SetPickedPlaceAs takes them.
constexpr int kModeDestination = 0;
constexpr int kModeSetAs = 8;
constexpr int kModeSetAsFromBar = 2;

constexpr int kFindMenu = 0;
// The area menu: "Near Me", "Near Destination", "Country", "Other State".
constexpr int kAreaMenuFirst = 20;
enum AreaItem { kNearMe, kNearDestination, kCountry, kOtherState, kAreaItems };
constexpr int kBackKey = CButtonMenuDlg::kPreviousPage;
constexpr int kNextKey = CButtonMenuDlg::kNextPage;

// The quick menu's items, each with its file's extension and its category code.
struct QuickCategory {
  LPCTSTR extension;
  LPCTSTR code;
};
constexpr std::array<QuickCategory, CButtonMenuDlg::kPageItems> kQuickCategories = {{
    {u".cash", u"602101"},
    {u".food", u"581208"},
    {u".fuel", u"554101"},
    {u".hotel", u"701101"},
}};
constexpr int kQuickItems = static_cast<int>(kQuickCategories.size());

// The region step of "Country": straight to the city name, the region kept, and the city
// dialog's back key leading back to the area menu.
constexpr int kRegionMenuStart = 4;
constexpr int kStraightToCity = 1;
constexpr int kRegionGoOn = 1;
constexpr int kRegionBack = 2;

// The country and state picked.
constexpr int kPicked = 1;
constexpr LPCTSTR kKeywordTitle = u"Keyword of POI Name";
constexpr LPCTSTR kPoiFolder = u"\\My Documents\\";
constexpr LPCTSTR kPoiFileExtension = u".POI";
constexpr int kMilesFlag = 1;

constexpr LPCTSTR kNoMapOpen = u"Please open a map first!";
constexpr LPCTSTR kNoMemory = u"Insufficient memory";
constexpr LPCTSTR kCountryListFailed = u"Map Version or country name is wrong.";

// The index search's dialog steps.
enum IndexState { kIndexCancelled = 0, kIndexCategory = 2, kIndexKeyword = 3, kIndexFound = 7 };
// A new place is centred, the scale kept.
constexpr double kCentreOnly = 3.0;
// The keyword dialog's result text: "Y!" + name + "!".
constexpr int kResultNameStart = 2;
// The map reader's feature identity takes 16-bit parts and feature indexes.
constexpr int kMaxFeatureWord = 0xFFFF;

enum class Outcome { kEnded, kToIndex };
enum class Chosen { kChosen, kBack, kCancelled };

int MenuItem(int result, int items) {
  const int item = result - IDC_MENU_ITEM_FIRST;
  return item >= 0 && item < items ? item : -1;
}

bool CanOpenForReading(const CString& path) {
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) return false;
  file.Close();
  return true;
}

uint32_t Word(const RouteRecord& r, int i) { return reinterpret_cast<const uint32_t*>(&r)[i]; }

// A feature without points gives no place.
bool FirstPoint(Geodexer* reader, const RouteRecord& feature, BinPoint& point) {
  BinPoint* points = nullptr;
  const int count =
      TgxBinFeaturePoints(reader, Word(feature, 0), Word(feature, 1), Word(feature, 2), Word(feature, 3), &points);
  if (count < 1 || !points) return false;
  point = points[0];
  return true;
}

// "Y!name!" gives "name", the text the re-pick matches road names against.
CString RoadSearchText(const CString& resultText) {
  const CString rest = resultText.Mid(resultText.Find(u'!') + 1);
  return rest.Left(std::max(rest.GetLength() - 1, 0));
}

// "Other State": the country, then its state, each stored as chosen.
Chosen ChooseOtherState(CMapView& view) {
  const int result = view.PickCountryAndState();
  if (result == kPicked) return Chosen::kChosen;
  return result == CButtonMenuDlg::kPreviousPage ? Chosen::kBack : Chosen::kCancelled;
}

// A city of the current region (its map opened), then the index search: the region step's
// result, kRegionBack when its city dialog was left by the back key.
int SearchInRegion(CMapView& view, int mode) {
  UINT byPostalCode = 0;
  CString city;
  const int region = view.SelectSearchRegion(kRegionMenuStart, byPostalCode, city, kStraightToCity, FALSE, TRUE);
  if (region == kRegionGoOn) view.SearchPoiIndexAndSetAs(mode);
  return region;
}

// The roads and the point at the centre of the visible map, in the pick list.
bool PickAtMapCentre(CMapView& view, BinPoint& place) {
  const CPoint middle = ViewMiddle(view.proj);
  return view.PickFeatureAtScreenPoint(middle.x, middle.y, place) && view.pickCount > 0;
}

void TakeDestinationAsPick(CMapView& view, BinPoint& place) {
  const RouteEnd& destination = view.routeState.destination;
  place = destination.point;
  view.pickCount = std::clamp(destination.count, 0, kMaxCandidates);
  std::copy_n(destination.candidates, view.pickCount, view.pickList);
}

std::optional<int> ChooseQuickMap(CMapView& view, const std::vector<CString>& mapPaths, double longitude,
                                  double latitude) {
  std::vector<uint32_t> sources;
  for (int i = 0; i < view.pickCount; ++i) {
    uint32_t source = 0, key = 0, part = 0, feature = 0;
    if (TgxFeatureIDExport(view.reader, view.pickList[i], &source, &key, &part, &feature) != 1) source = 0;
    sources.push_back(source);
  }
  if (const std::optional<int> map = kavio::MapOfPickedRoads(sources, mapPaths)) return map;
  std::vector<CString> names;
  FindMapsAtPoint(longitude, latitude, names);
  return kavio::MapOfNamesAtPoint(names, mapPaths);
}

bool HasQuickFile(const CString& base) {
  return std::any_of(kQuickCategories.begin(), kQuickCategories.end(),
                     [&](const QuickCategory& c) { return CanOpenForReading(base + c.extension); });
}

// The quick menu: the chosen item, or what ends the quick path.
std::variant<int, Outcome> AskQuickCategory(CMapView& view) {
  view.subMenuStart = 0;
  for (;;) {
    const int result = view.RunButtonMenu(kFindMenu, view.subMenuStart, kQuickItems - view.subMenuStart);
    if (result == kBackKey) {
      if (view.subMenuStart >= 0) continue;
      view.ReturnToButtonMenu();
      return Outcome::kEnded;
    }
    if (result == kNextKey) {
      if (view.subMenuStart < kQuickItems) continue;
      return Outcome::kToIndex;
    }
    const int onPage = MenuItem(result, CButtonMenuDlg::kPageItems);
    const int item = view.subMenuStart + onPage;
    if (onPage < 0 || item >= kQuickItems) return Outcome::kEnded;
    return item;
  }
}

// The keyword the names are matched against; nothing when the user left the question.
std::optional<CString> AskKeyword(CMapView& view) {
  CTextEntryDlg& entry = view.address.textEntry;
  if (entry.Ask({.title = kKeywordTitle}) != IDOK) return std::nullopt;
  return entry.text;
}

std::optional<int> CategoryRow(const PoiState& pois, LPCTSTR code) {
  for (size_t row = 0; row < pois.categories.size(); ++row)
    if (pois.categories[row].code == code) return static_cast<int>(row);
  return std::nullopt;
}

// The quick path near the user's place or the destination; kToIndex wherever it cannot go on.
Outcome SearchNearPlace(CMapView& view, bool nearDestination) {
  if (!view.LoadPoiCategoryList()) return Outcome::kToIndex;
  BinPoint place{};
  if (nearDestination) {
    TakeDestinationAsPick(view, place);
  } else if (!PickAtMapCentre(view, place)) {
    return Outcome::kToIndex;
  }
  const double latitude = DegreesFromMapUnits(place.y);
  const double longitude = DegreesFromMapUnits(place.x);

  const std::vector<CString> mapPaths = OpenMapPaths(view);
  const std::optional<int> map = ChooseQuickMap(view, mapPaths, longitude, latitude);
  if (!map) return Outcome::kToIndex;
  const CString base = kavio::QuickFileBase(mapPaths[static_cast<size_t>(*map)]);
  if (!HasQuickFile(base)) return Outcome::kToIndex;

  const std::variant<int, Outcome> asked = AskQuickCategory(view);
  if (const Outcome* end = std::get_if<Outcome>(&asked)) return *end;
  const QuickCategory& category = kQuickCategories[static_cast<size_t>(std::get<int>(asked))];
  const std::optional<CString> keyword = AskKeyword(view);
  if (!keyword) return Outcome::kEnded;
  PoiState& pois = view.places.pois;
  const std::optional<int> row = CategoryRow(pois, category.code);
  const CMainFrame* frame = GetMainFrame();
  if (!row || !frame) return Outcome::kToIndex;

  CPoiResults results;
  const CString target = CString(kPoiFolder) + category.code + kPoiFileExtension;
  if (!results.SearchCategoryFile(base + category.extension, target, latitude, longitude, frame->poiSearchRadius,
                                  frame->poiResultLimit, *keyword, kMilesFlag))
    return Outcome::kToIndex;
  for (FoundPoiSet& set : pois.sets) set.shown = 0;
  pois.sets[static_cast<size_t>(*row)].shown = 1;
  view.LoadFoundPois();
  view.ShowFoundPoiList();
  return Outcome::kEnded;
}

}  // namespace

void CMapView::OnFindPointOfInterest(UINT id) {
  switch (LOWORD(id)) {
    case ID_FIND_POI_DESTINATION: FindPointOfInterest(kModeDestination); break;
    case ID_FIND_POI: FindPointOfInterest(kModeSetAs); break;
    default: FindPointOfInterest(kModeSetAsFromBar); break;
  }
}

// The area menu until the user settles on a way to search.
void CMapView::FindPointOfInterest(int mode) {
  for (;;) {
    const int result = RunButtonMenu(kFindMenu, kAreaMenuFirst, kAreaItems);
    if (result == kBackKey) {
      ReturnToButtonMenu();
      return;
    }
    if (result == kNextKey) continue;
    const int item = MenuItem(result, kAreaItems);
    if (item == kNearMe || item == kNearDestination) {
      if (SearchNearPlace(*this, item == kNearDestination) == Outcome::kToIndex) SearchPoiIndexAndSetAs(mode);
      return;
    }
    if (item == kOtherState) {
      const Chosen region = ChooseOtherState(*this);
      if (region == Chosen::kBack) continue;
      if (region == Chosen::kCancelled) return;
    } else if (item != kCountry) {
      return;
    }
    if (SearchInRegion(*this, mode) != kRegionBack) return;
  }
}

int CMapView::SearchPoiIndexAndSetAs(int mode) {
  BinPoint point{};
  if (!SearchPoiIndex(point)) return 0;
  RepickAvoidingExcludedRoads();
  return SetPickedPlaceAs(static_cast<UINT>(mode), point);
}

namespace {

// One index search over the open maps' index files: the category, then a POI of it by name,
// whose map feature becomes the place.
class PoiIndexSearch {
 public:
  PoiIndexSearch(CMapView& view, BinPoint& point) : view_(view), point_(point) {}
  int Run();

 private:
  // The index file of every open map, after the version checks; false after a message.
  bool OpenIndexes(const std::vector<CString>& mapPaths);
  // The dialogs until a POI was chosen (kIndexFound) or the user left them.
  int ChooseFeature();
  int Category();
  int Keyword();
  // The chosen POI's feature as the pick list's only road, and its first point: false when
  // the map has no such feature or the feature no point.
  bool ImportFeature(int sourceIndex, int32_t recordKey, int part, int feature);

  CMapView& view_;
  BinPoint& point_;
  std::unique_ptr<IndexFiles> files_;
  std::vector<CFile*> filePointers_;
  std::vector<int32_t> pairs_;
  std::vector<CString> mapTexts_;
  CString categoryName_;
  CString typed_;
  CString resultText_;
  CString pointText_;
};

int PoiIndexSearch::Run() {
  const std::vector<CString> mapPaths = OpenMapPaths(view_);
  if (mapPaths.empty()) {
    ShowMessageBox(kNoMapOpen, 1, 0, 0);
    return 0;
  }
  if (!OpenIndexes(mapPaths)) return 0;
  const int state = ChooseFeature();
  view_.address.streetSegments.Clear();
  if (state != kIndexFound) return 0;
  view_.ZoomToFeatures(view_.pickList, 1, kCentreOnly);
  files_.reset();
  view_.foundPlaceText = resultText_.Mid(kResultNameStart) + u"!!" + pointText_;
  return 1;
}

bool PoiIndexSearch::OpenIndexes(const std::vector<CString>& mapPaths) {
  const int count = static_cast<int>(mapPaths.size());
  try {
    pairs_.assign(static_cast<size_t>(count) * 2, 0);
    files_ = std::make_unique<IndexFiles>(count);
  } catch (const std::bad_alloc&) {
    ShowMessageBox(kNoMemory, 1, 0, 0);
    return false;
  }
  if (!files_->Open(mapPaths)) return false;
  for (int i = 0; i < count; ++i) filePointers_.push_back(&(*files_)[i]);
  return true;
}

int PoiIndexSearch::ChooseFeature() {
  const AddressState& address = view_.address;
  const RegionRef region = ClampRegion(address.countryIndex, address.stateIndex);
  CIndexCountryList countries;
  if (!countries.Load(files_->Data(), files_->Count(), RegionCode(region.country, region.row), mapTexts_)) {
    AfxMessageBox(kCountryListFailed);
    return kIndexCancelled;
  }
  mapTexts_.resize(filePointers_.size());
  int state = kIndexCategory;
  while (state == kIndexCategory || state == kIndexKeyword) state = state == kIndexCategory ? Category() : Keyword();
  return state;
}

int PoiIndexSearch::Category() {
  std::fill(pairs_.begin(), pairs_.end(), 0);
  CPoiCategoryDlg dialog(&view_, filePointers_, mapTexts_, &categoryName_, &typed_, pairs_);
  return dialog.DoModal() == IDOK ? kIndexKeyword : kIndexCancelled;
}

int PoiIndexSearch::Keyword() {
  int32_t recordKey = 0;
  int part = 0, feature = 0, sourceIndex = 0, back = 0;
  CString resultText;
  CPoiKeywordDlg dialog(&view_, filePointers_, mapTexts_, categoryName_, pairs_, &recordKey, &part, &feature,
                        &sourceIndex, &resultText, &back);
  if (dialog.DoModal() != IDOK) return back ? kIndexCategory : kIndexCancelled;
  if (!ImportFeature(sourceIndex, recordKey, part, feature)) return kIndexCancelled;
  resultText_ = resultText;
  view_.address.searchText = RoadSearchText(resultText_);
  if (!resultText_.IsEmpty() && resultText_[0] == u'Y') pointText_ = CMapView::FormatPointText(point_);
  return kIndexFound;
}

bool PoiIndexSearch::ImportFeature(int sourceIndex, int32_t recordKey, int part, int feature) {
  view_.pickCount = 0;
  if (!view_.reader || sourceIndex < 0 || sourceIndex >= static_cast<int>(filePointers_.size())) return false;
  if (part < 0 || part > kMaxFeatureWord || feature < 0 || feature > kMaxFeatureWord) return false;
  RouteRecord record{};
  if (TgxFeatureIDImport(view_.reader, sourceIndex + 1, static_cast<uint32_t>(recordKey), static_cast<uint16_t>(part),
                         static_cast<uint16_t>(feature), &record) < 1 ||
      !FirstPoint(view_.reader, record, point_))
    return false;
  view_.pickList[0] = record;
  view_.pickCount = 1;
  return true;
}

}  // namespace

int CMapView::SearchPoiIndex(BinPoint& point) { return PoiIndexSearch(*this, point).Run(); }
