// The map view: takes the open maps from the document, projects between map units and
// pixels, and draws the map with its overlays. It also carries what route planning,
// guidance, address search and the places services keep per view.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <geodex.h>
#include <pathwerk.h>

#include "address/address_state.h"
#include "frame/projection.h"
#include "navigation/directions_builder.h"
#include "navigation/guidance_prompts.h"
#include "navigation/route_simulator.h"
#include "navigation/route_state.h"
#include "places/places_state.h"
#include "ui/afxwin.h"

class CKavio6Doc;
class CZoomSliderDlg;
class CMainFrame;
struct GpsFix;

class CMapView : public CView {
  DECLARE_DYNCREATE(CMapView)

 public:
  CMapView();
  ~CMapView() override;

  void OnInitialUpdate() override;
  // The document's notice that its handles go: the view forgets its copies.
  void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
  void OnDraw(CDC* dc) override;

  // --- Document link. The view never creates or destroys the handles.
  int mapCount = 0;
  BYTE mapsOpen = 0;
  Geodexer* reader = nullptr;
  RouteContext* route = nullptr;
  BinRect mapRect = {};

  // --- Projection and display modes.
  Projection proj;
  int& naviMode = proj.naviMode;  // the navigation panel: 0 hidden, 1 strip, 2 box, 3 whole view
  int wantedScale = 0;
  int nightColours = 0;
  int followGps = 1;
  int needsRender = 1;
  int outsideServiceArea = 0;
  // Set at each attach: the render reads the maps' country once for the new maps.
  int mapCountryPending = 1;

  // --- Rendering.
  CBitmap backBuffer;
  CPen savedPen;
  CPen* currentPen = nullptr;
  COLORREF background = 0;
  COLORREF routeColour = 0;
  int minPriority = 1, lowPriority = 1;
  // The projected points of the feature being drawn; grows with the longest feature.
  std::vector<POINT> screenPoints;
  int screenPointCount = 0;
  // Where the GPS cursor goes on the screen, set by the render when it follows the position.
  POINT cursorPoint = {0, 0};
  int lastGpsIconState = -1;
  int sharingIconShown = 0;
  // What the last render drew: line and symbol pieces, labels placed.
  struct RenderFigures {
    long pieces = 0;
    long labels = 0;
  } renderFigures;

  // --- Overlays.
  int compassStyle = 1;  // 1 the small corner compass, 0 the rose
  POINT lastArrow = {0, 0};
  double lastArrowHeading = 0.0;
  int scaleBarPixels = 0;

  // --- Route planning and guidance.
  RouteState routeState;
  double currentHeading = 0.0;
  CRouteTracker routeTracker;
  CRouteSimulator routeSimulator;
  CNavPanel navPanel;
  CTextDirectionsDlg textDirections;

  // --- Direction rows of the route, rebuilt after each route.
  DirectionSet directions;  // rows, row count and entry names
  int currentDirectionRow = 0;
  std::vector<CString> directionTexts;  // the text-direction lines
  std::vector<int> directionKinds;      // each line's icon kind
  // Set while the rows are built: guidance leaves them alone.
  int buildingDirections = 0;
  // Ticks guided with the GPS on and followed, up to 60000.
  int guidedTicks = 0;
  CString destinationName;
  // The points of the destination's street segment when the destination is a house address.
  std::vector<BinPoint> destinationSegment;
  CString statusLineText;
  int statusLineShown = 0;

  // Builds the rows, the tracking list and the text directions of routeState.route.
  // multiStop is the joined multi-stop route's flag: the rows then mark its stops. Failures are
  // told to the user and leave no rows.
  void BuildDirections(int multiStop);
  // Frees the rows and everything that reads them.
  void FreeDirections();
  // The route record of each row, so that the current record follows the current row.
  std::vector<int> rowRecords;
  void MapRowsToRecords(int recordCount);
  int RecordOfRow(int row) const;
  // The text lines of the rows in the frame's units.
  void BuildDirectionTexts();
  // ID_TEXT_DIRECTIONS: the text directions, from the current entry once guidance has started.
  void OnTextDirections();
  // The status line shows `text` at once.
  void ShowStatusLine(const CString& text);
  void HideStatusLine();

  // --- Address search and places.
  AddressState address;
  PlacesState places;

  // Takes the document's maps: 1, or 0 when none is open.
  int AttachDocumentMaps();
  // The start centre stored beside the map (its ".inx"); FALSE after "Error to open index
  // file", or when the file stores no usable centre.
  BOOL ReadMapCentreFromIndex(const CString& mapPath, BinPoint& centre);
  int SetCenter(int32_t x, int32_t y);
  void RaiseMaxScale(int s);
  // Sets the scale (8 to 600, see Projection) and the reader's point thinning.
  void SetScale(int s);
  void SetClientRect(int left, int right, int top, int bottom);
  void SetExtents(int left, int top, int right, int bottom);
  void ScreenToMap(int sx, int sy, BinPoint& out, BOOL flat) const;
  void MapToScreen(int32_t x, int32_t y, POINT& out) const;
  // Projects the piece's points into screenPoints; with `test`, 1 only when one of them
  // lies within a screen's size around the client area.
  int ProjectFeaturePoints(const BinPoint* points, int count, BOOL test);
  void GetViewCentreMapPoint(BinPoint& out) const;
  void ComputeBirdViewTables();
  void Redraw();
  // Draws the whole picture into dc: the start picture without maps.
  void RenderMap(CDC* dc);

  // --- Render passes.
  void SelectNewPen(CDC* dc, int style, int width, COLORREF colour);
  void DeleteCurrentPen(CDC* dc);
  // The reader's query polygon from the visible rectangle; clears the labels and the map.
  void SetQueryWindow(CDC* dc);
  void DrawCenterCrosshair(CDC* dc);
  // The GPS-state icon when it changed (always with force) and the position-sharing mark.
  void DrawStatusIcons(CDC* dc, BOOL force);
  // Where the position sharing icon is drawn; empty where it is not.
  CRect SharingIconRect() const;
  void CollectPlaceLabels(int level);
  void DrawAreas(CDC* dc);
  // The casing pass (under the roads, close up only) or the fill pass with arrows and labels.
  void DrawLines(CDC* dc, BOOL casing);
  void DrawPointSymbols(CDC* dc);
  void DrawRoute(CDC* dc);
  // The projected record in screenPoints as the route.
  void DrawRouteRecord(CDC* dc, int width);
  // Each segment of screenPoints as a quadrilateral that widens toward the bottom.
  void DrawPerspectiveRibbon(CDC* dc, COLORREF colour, int width, int inner);
  void DrawDirectionArrow(CDC* dc, int x0, int y0, int x1, int y1, COLORREF colour);

  // The maps' country as a place attribute names it: the frame's units follow it (miles
  // for "AUS", "GBR" and "USA"), and the country counts as decided until the next attach.
  void ApplyMapCountry(const char* countryText);

  void AdjustForNavPanel(POINT& point) const;
  void ResetNavPanel();
  // With setMode the view takes `mode` (0 hides the panel); the mode shown goes to the
  // frame and to the "NaviView" setting, and the panel shows the current row.
  void UpdateNavPanel(BOOL setMode, int mode);
  // The extents again for the panel's mode, and the map drawn afresh.
  void MoveCentreOutOfPanel();
  // At most 240 x 220: too small for the box panel.
  bool IsSmallView() const;
  // ID_CYCLE_NAVI_VIEW: the panel's next mode (1, 3, 2, 1); enabled with a route, the GPS on
  // and the position followed.
  void OnCycleNaviView();
  void OnUpdateCycleNaviView(CCmdUI* cmd);
  bool CanCycleNaviView() const;
  // A route with a row still ahead, simulated or followed with the GPS on.
  bool CanReplayPrompt() const;
  void PlayManeuverPrompt();
  void OpenRecentDestinations();
  // The view's own keys (0xFFF6 to 0xFFFF) while it is the frame's current view and no
  // dialog runs: TRUE when the view took the key, FALSE to leave it to the frame.
  BOOL HandleViewKey(UINT key);
  BOOL PreTranslateMessage(MSG* msg) override;
  // Set by the first refresh key: later ones only reach the frame.
  int refreshKeySeen = 0;
  BOOL IsGpsOn() const;
  BOOL IsSimulating() const;
  // A route driven in the simulation, or followed with the GPS on from the position.
  bool IsGuiding() const;

  // --- Overlays.
  void DrawGpsCursor(CDC* dc, double heading, int x, int y);
  BOOL IsGpsCursorCentred() const;
  void DrawGuidanceMarks(CDC* dc);
  void DrawCompass(CDC* dc, int cx, int cy, int radius);
  void SetViewRotation(double degrees);
  void RotateViewBy(double degrees);
  void DrawScaleBar(CDC* dc, int scale, int right, int bottom);
  // A representative point of a street made of several features; (0, 0) when none.
  BinPoint FeatureListPoint(const RouteRecord* features, int count);

  // --- Route state (route planning's side).
  void ResetMultiStops();
  void DrawCandidateRoads(CDC* dc);

  // --- Multi-stop routes (map_view_stops.cpp).
  // The picked roads become the next stop: 1, or 0 when there are none, the stop equals an
  // earlier one, or ten stops are held (then the limit question).
  int AddStopFromPick(const RouteRecord* records, int count, BinPoint point, const CString& placeText);
  // As AddStopFromPick, with the roads that reach the stop and those the next leg leaves on.
  int AddStop(const RouteEnd& reaching, const RouteEnd& leaving, const CString& placeText);
  // "Maximum multi-stop is 10 ..."; yes opens the stop editor.
  void ReportMultiStopLimit();
  // A new route with the dialog when there is a start (the GPS or an origin): 1, else 0.
  BOOL StartRouteIfPossible();
  // Saves the destination (0) into slot 11 or the origin (1) into slot 10.
  void CopyRouteEnd(int which);
  // Slot order[orderIndex] becomes the destination (0) or the origin (1).
  void RestoreRouteEnd(int which, int orderIndex);
  // Orders the stops from the origin (or the GPS position snapped to the roads): FALSE
  // when that position is near no road.
  BOOL OrderStops();
  // Ordering 3: routes to the stop at the leg index only. TRUE when a route was found.
  BOOL RouteNextLeg();
  // Ordering 2: routes every leg and joins them; a failed leg clears the route.
  BOOL RouteAllLegs(BOOL showDialog);
  // Adds the view's route as the next leg: FALSE (after "Insufficient memory") when the
  // joined array cannot grow, which keeps what it held.
  BOOL AppendLeg();
  void TakeJoinedRoute();
  void FreeLegs();
  // The 1-based record indices at which the joined route reaches its stops.
  std::vector<int> JoinedStopRecords() const;
  // The arrival question's answers at a stop: yes routes the next leg; no puts the route's
  // own ends back and steps the leg index back, never below 0.
  void ContinueToNextStop();
  void StayAtStop();
  // Each new route: "Alarm2.wav", the recent destination when asked, the arrival armed.
  void AnnounceNewRoute(BOOL saveDestination);
  void SaveRecentDestination();
  // ID_MULTI_STOP_EDITOR: the stops, arranged and deleted, or one of them shown.
  void OnMultiStopEditor();

  // --- Route calculation (map_view_route.cpp).
  // TRUE when a route of at least one record is held afterwards.
  BOOL CalculateRoute(BOOL gpsOn, BOOL gpsAsStart, int32_t gpsX, int32_t gpsY);
  // Route option 1 shortest, 2 no highways, any other fastest (avoiding tolls when the
  // frame says so); then the rules for it.
  void ApplyRouteOption(int option);
  // The request from the view's modes and vehicle, with a parser of its own.
  void SetUpRouteRequest();
  // The request, its cost model and its cost figure installed with the two callbacks.
  void ApplyRouteRules();
  // Forgets the route; with clearEnds also its ends, the stops and the frame's destination.
  void ClearRoute(BOOL clearEnds);
  // Fits the view to the records' points: 0x8000000 for a count below 1, else 1.
  int ZoomToFeatures(const RouteRecord* records, int count, double factor);
  // Shows the rectangle's middle in the middle of the uncovered rectangle; with a factor below
  // 2.0 also scales the rectangle, grown by the factor, to fit it.
  void ZoomToRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double factor);
  // Stops following the position while the GPS is on, so that a view asked for stays.
  void HoldAskedView();
  void FitScaleToBox(double width, double height, double factor);
  // The map centre moved so that the point shows in the middle of the uncovered rectangle.
  void ShowInUncovered(int32_t x, int32_t y);
  void ReverseRoute();
  // The roads near the position become the origin: their number, 0 when none lies within
  // the radii that `limit` allows.
  int SnapPositionToRoad(int32_t x, int32_t y, int limit);
  // Sets the route-end flags from the ends' maps: 1, or 0 when a route cannot be had.
  int CheckRouteEnds();
  // The first place attribute's value of the feature, up to its first backslash.
  CString GetFeaturePlaceCode(const RouteRecord& record);
  void ApplyControlEdits();
  // The reference route instead of the one that could not be found; empty when none.
  std::vector<RouteRecord> FindReferenceRoute();
  // The least versions of the pick operations that route reversal and snapping need.
  int SetOriginFromPick(const RouteRecord* records, int count);
  // A drive that ran before a new route goes on along it, when the route can be guided.
  void RestartSimulation(BOOL wasSimulating);

  // --- Layers of the places services, drawn while shown.
  void DrawFoundPois(CDC* dc);
  void DrawTraffic(CDC* dc);
  // Where segment `index`'s icon goes: beside its road point, on the side it travels.
  POINT TrafficSegmentScreenPoint(int index);
  void DrawTripTrace(CDC* dc);
  void DrawTripPoints(CDC* dc);
  // Icon 205 at each point of a trace the thinning keeps.
  void DrawTracePoints(CDC* dc, const BinPoint* points, size_t count);

  // Brings the view in line with the frame's settings; with keepOthers only the heading-up
  // rotation.
  void ApplyViewSettings(BOOL keepOthers = FALSE);
  // The frame's route option for the next routes; a held route is made again when it changed.
  void ApplyRouteOptionOfFrame(const CMainFrame& frame);
  void HideTapPopup();
  void CreateOverlayWindows();
  void ResetGuidanceState();
  // Forgets the route and what goes with it.
  void ClearRouteState();
  // ID_SIMULATION: starts the simulated drive along the route, or stops it.
  void OnSimulation();

  // --- Map interaction: view state, the tap popup, the stylus, keys, zoom and the map menu.
  static constexpr COLORREF kHighlightColour = 0xD2FF00;
  static constexpr COLORREF kPopupBack = 0x800000;
  static constexpr COLORREF kPopupText = 0xFFFFFF;
  static constexpr UINT kPopupId = 65535;
  static constexpr UINT kStatusLineId = 65534;
  static constexpr UINT_PTR kHoldTimer = 107;
  // How long the stylus must stay still on the map before a press counts as a hold.
  static constexpr UINT kHoldMs = 500;

  int guidanceRestart = 0;
  // The tap popup, its callout outline and the status line.
  std::unique_ptr<CWnd> tapPopup;
  std::unique_ptr<CWnd> statusLine;
  int tapPopupShown = 0;
  std::vector<POINT> highlight;
  // The roads of the last pick, emptied by each use.
  RouteRecord pickList[kMaxCandidates] = {};
  int pickCount = 0;
  // Tap state.
  POINT tapPoint = {0, 0};
  CRect dragRect;
  BYTE panDrag = 0;
  BYTE boxDrag = 0;
  int tapOnMap = 0;
  // 1 while the stylus is down and has not yet been held or moved away.
  int holdPending = 0;
  // The stylus went down on this view and is not yet lifted.
  int stylusCaptured = 0;
  // The drag rectangle is drawn over the map.
  int dragRectShown = 0;
  int controlHeld = 0;
  int tapSource = 0;
  // name!place!range!point of the last place found on the map.
  CString foundPlaceText;
  // The first two points of the first destination candidate.
  BinPoint destinationHead[2] = {};
  // Menu paging.
  int menuStart = 0;
  int subMenuStart = 0;
  int menuReturn = 0;

  afx_msg void UpdateSimulationCommand(CCmdUI* ui);
  // Close Maps: route state, popup, status line and panel gone, the map area white.
  void ClearView();
  void EmptyRouteHook();
  void ClearDirectionTexts();
  void ShowTapInfo(int x, int y);
  void XorHighlight(CDC* dc, const POINT* points, int count);
  void DestroyOverlayWindows();
  void ShowTapPopup(const CRect& rect, const CString& text);
  BOOL IsInCompassBox(int x, int y) const;
  BOOL IsInMapArea(int x, int y) const;
  // Reverse Route: 1 when both ends were set again.
  int SwapRouteEnds(BOOL keepOrigin, BOOL keepDestination);
  BOOL FindNearestRoads(const BinPoint& point, int radius);
  void SetFrameDestinationPoint(const BinPoint& point, BOOL valid);
  BinPoint GetFrameDestinationPoint() const;
  int TapTolerance(int x, int y) const;

  // Picking and refinement.
  BOOL IsExcludedRoad(const RouteRecord& record) const;
  void RepickAvoidingExcludedRoads();
  // The segment of the feature whose street name contains the (upper-case) search text.
  BOOL ReadStreetNameAttrs(const RouteRecord& feature, const CString& searchText, RouteRecord& segment);
  // The usable street segment nearest to a point in degrees, found in growing boxes, as
  // the only entry of the pick list: 1, or 0 when none lies within 400 m.
  int ScanNearbyFeatures(double lon, double lat);

  // Stylus and keys.
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
  int HandleScreenButtons(int act, int x, int y);
  int TapTrafficItem(int x, int y, BOOL cameras);
  void ZoomToScreenBox(int x0, int y0, int x1, int y1);
  void PanBy(int dx, int dy);
  void MoveCenterBy(int dx, int dy);
  int HandleMapKey(UINT key, UINT repeat, int modifiers);
  // The hold timer: the stylus stayed still on the map.
  void OnStylusHeld();
  int PickFeatureAtScreenPoint(int x, int y, BinPoint& out);
  int SetDestinationFromPick();
  int SetOriginFromPick(BOOL saveLeg);
  // The picked roads become the next stop, with `placeText` as its name.
  int AddStopFromPick(const CString& placeText);
  void GetFeaturesMidpoint(Geodexer* features, const RouteRecord* records, int count, BinPoint& out);

  // Zoom and the map menu.
  afx_msg void OnZoomIn();
  afx_msg void OnZoomOut();
  afx_msg void UpdateZoomIn(CCmdUI* ui);
  afx_msg void UpdateZoomOut(CCmdUI* ui);
  afx_msg void OnToggleBirdView();
  afx_msg void OnMapMenu();
  BOOL CanZoomIn() const;
  BOOL CanZoomOut() const;
  // The slider's position in and out; the scale follows when it changed.
  void ZoomWithSlider(int mode, CZoomSliderDlg& dialog);
  // The main menu (mode 1) or a find menu (mode 0) from page start `first`: the find menu's
  // result (1500 + the button), 80 or 90 for its page keys, 2 when cancelled; the main menu
  // posts its command and gives 0.
  int RunButtonMenu(int mode, int first, int count);
  // A find menu over items first .. first + count - 1 with paging: its result, or 0.
  int RunPagedButtonMenu(int first, int count);
  // Back to the button menu that led here: the menu-back flag and the menu command posted.
  void ReturnToButtonMenu();
  // The country-and-state menu: 1 when the region was kept or chosen (and stored), 2 when
  // cancelled, 80 for the back key.
  int SelectCountryAndState();
  // "Select a Country", then "State/Province" of the chosen country, each stored as chosen:
  // 1, IDCANCEL, or CButtonMenuDlg::kPreviousPage when a list was left by its back key.
  int PickCountryAndState();
  // The first step of the address and point-of-interest searches: how to search ("City Name",
  // "Zip/Postal Code", "Street Name" from find-menu item menuStart on), the region, the city or
  // postal code typed (upper case, empty for a street alone) and the region's map opened.
  // 1 to go on, 0 when cancelled or failed, 2 when the city dialog was left by its back key
  // and allowOtherCity is set. entryMode 1 goes straight to the city name.
  int SelectSearchRegion(int menuStart, UINT& byPostalCode, CString& text, int entryMode, BOOL askCountry,
                         BOOL allowOtherCity);
  // Opens the country's highway overview map unless a highway map is open already.
  void EnsureHighwayMapOpen();
  // The region's map (name without folder or extension) opened unless it is open already,
  // its highway map first: 1 when it is open; 0 after the download message or a failed open.
  int OpenRegionMap(const CString& regionName);
  // The address lookup (crossStreet 0) or the intersection lookup (1): 1 with the point and the
  // found-place text set; 0 when cancelled or failed (the point is then not to be used).
  int AddressLookup(BinPoint& point, int crossStreet);
  int IntersectionLookup(BinPoint& point);
  // Find > Address and Find > Intersection: the lookup, then "Set as:" by the place mode.
  int FindAddressAndSetAs(UINT mode);
  int FindIntersectionAndSetAs(UINT mode);
  afx_msg void OnFindAddress(UINT id);
  afx_msg void OnFindIntersection(UINT id);
  void SplitDestinationAddress();
  // A found place (the point and foundPlaceText) made a route end: mode 0 the destination,
  // 3 the destination and Home, any other mode asks "Set as:". 1 when it became one.
  int SetPlaceAs(UINT mode, const BinPoint& point);
  // As SetPlaceAs, with the place's roads already in the pick list; failures say nothing.
  int SetPickedPlaceAs(UINT mode, const BinPoint& point);
  // The save menu for a place: as a favorite, as Home or to a contact.
  void SavePlaceMenu(int32_t x, int32_t y, const CString& name);
  // A map point from its "y, x" text: FALSE, and the point untouched, for a text that is not
  // two numbers or a point outside the world.
  static BOOL ParsePointText(const CString& text, BinPoint& point);
  // The place chooser: favorites, recent destinations or a contact, in the given mode.
  void ChoosePlaceAndSetAs(UINT mode);
  // Find > Outlook Contacts: a contact's address (or its stored position) found on the map
  // and used as `mode` says.
  void FindContactAndSetAs(UINT mode);
  // A contact's street line, state and postal code taken apart: the house number, direction
  // and street type come off the street; the state becomes a US code or empty; the ZIP code
  // a number (0 without one).
  void ParseContactAddress(CString& street, CString& state, CString& zipText, int32_t& houseNumber, CString& direction,
                           CString& streetType, int32_t& zip);
  // A contact's address found through the address index files of the open maps: 1 with the
  // point, and `fromIndex` 1 when the point is worth keeping in the contact; 0 otherwise.
  int FindContactAddress(int32_t houseNumber, const CString& direction, const CString& streetName,
                         const CString& streetType, const CString& city, const CString& state, int32_t zip,
                         BinPoint& point, int& fromIndex);
  // Keeps the point in the contact of that display name whose home (else work) street holds
  // the address text: TRUE when it was written.
  BOOL StoreContactPosition(int32_t x, int32_t y, const CString& contact, const CString& addressText);
  // The save menu's "Save to Contact": a contact made, or updated, from a found place's label.
  void SaveAsContact(const CString& label);
  // --- The user's places (kavio/places/).
  // The favorites picker: mode 9 deletes, modes below 9 hand the pick to SetPlaceAs, higher
  // modes (View > Favorites) only mark and centre on it.
  void OnFavorites(UINT mode);
  // Asks a name and stores the point as a favorite; with centreAfterwards the map centres on
  // the new marker.
  void SaveAsFavorite(int32_t x, int32_t y, BOOL centreAfterwards);
  // One attempt to store: 1 done or declined, 0 failure (its message shown). mode out: 6
  // stored, 7 the user refused to overwrite.
  int SaveFavoriteEntry(int32_t lat, int32_t lon, const CString& name, int& mode);
  // The document's marked place: its shown flag and point.
  void SetDocumentMark(int shown, int32_t y, int32_t x);
  // Centres on the marked place and redraws at once; without a route the key-zoom word is
  // cleared first.
  void CenterOnMarkedPlace();
  // The icon with its top-left corner at (x - 8, y - 8).
  void DrawIconAt(CDC* dc, int x, int y, UINT icon);
  // ID_EXPORT_FAVORITES: every favorite as a line of a text file.
  void ExportFavorites();
  // Records the destination text in the recent destinations.
  // (SaveRecentDestination is declared with the multi-stop routes.)
  // The recent-destinations chooser in the place mode.
  void OnRecentDestinations(UINT mode);
  // Asks before replacing an existing Home, then keeps the position (degrees) as Home.
  void SetHome(double latitude, double longitude);
  // ID_GO_HOME: a route to Home.
  void GoHome();
  // The route to Home once it is the destination (the found-place text holds its place text).
  void RouteHome(BOOL gpsStart);
  void SwitchBirdViewOnAfresh();
  // Asks a file name in the text entry titled `title` until it is one file name that may
  // be written: empty gives `defaultName`, `extension` is added unless the name ends with
  // it, an existing file needs the overwrite question, as does an existing companion (the
  // name with companionExtension instead, written beside it). The device path in
  // "\My Documents\", or empty when the user cancelled.
  CString AskNewFilePath(LPCTSTR title, LPCTSTR defaultName, const char16_t* extension,
                         const char16_t* companionExtension = nullptr);
  // Ends a recording: the points since the last batch written, the log closed, the ring
  // reset.
  void StopTripRecording();
  // Adds the first `count` ring slots to the trip and replaces the trip file with every
  // point taken so far ("Open File Error" when it cannot; the points are kept).
  void WriteTripPoints(int count);
  // Reads a trip file into the trace: TRUE when it is to be shown.
  BOOL LoadTripFile(const CString& path);
  afx_msg void OnViewFavorites();
  afx_msg void OnClearFavorites();
  afx_msg void OnSaveAPlace();
  afx_msg void OnExportFavorites();
  afx_msg void OnFindRecentDestinations();
  afx_msg void OnGoHome();
  afx_msg void OnMyFriends();
  afx_msg void OnRecordTripTrace();
  afx_msg void OnTripTrace();
  afx_msg void OnClearTripTrace();
  // --- Live traffic (kavio/places/map_view_traffic.cpp).
  // ID_FLOWWATCH: the city chosen, its traffic downloaded and shown.
  afx_msg void RequestTraffic();
  // ID_VIEW_TRAFFIC, and after a download: the stored traffic file, shown on the first button.
  afx_msg void ShowTraffic();
  // ID_CLEAR_TRAFFIC: the traffic leaves the map.
  afx_msg void ClearTraffic();
  // Reads the city list (refreshed first when missing): 1 when it holds a city.
  int LoadTrafficCityList();
  // Downloads the traffic city list (which 1) or the point-of-interest category list (0)
  // after asking.
  void RefreshServerLists(int which);
  // No road at the point: the nearest street in reach becomes the route end.
  int SetFoundStreetAsDestination(const BinPoint& point);
  int SetFoundStreetAsOrigin(const BinPoint& point);
  int AddFoundStreetAsStop(const BinPoint& point);
  // The roads near a point in growing rings (168 units, five tries a ring, rings five times
  // wider, up to 20973): 1 when the pick list holds a road.
  int FindStreetInSearchRange(const BinPoint& point);
  int SetDestinationAtPoint(const BinPoint& point);
  int SetOriginAtPoint(const BinPoint& point);
  int AddStopAtPoint(const BinPoint& point);
  // "y, x" of a map point.
  static CString FormatPointText(const BinPoint& point);
  // A found-place text for a named point without road or place: name + "!!!" + "y, x".
  static CString NamedPointText(const CString& name, const BinPoint& point);
  // The map-unit extent of 6 pixels at a screen point.
  void GetTapTolerance(int x, int y, int& tx, int& ty) const;
  // --- Guidance (kavio/navigation/map_view_guidance.cpp).
  int matchedRow = 0;
  int routeEnded = 0;
  int zoomedIn = 0;
  int savedScale = 0;
  PromptCounters promptCounters;
  // Set while a guidance tick runs: a tick that comes meanwhile is skipped.
  int tickRunning = 0;
  void GuidanceTick(CMainFrame& frame);
  // Matches the position to the route, re-routes or says why not, speaks the due prompt and
  // zooms near a manoeuvre.
  void GuidanceStep(POINT position, double course, double speed, float hdop);
  // The voice folder's file, when voice guidance is on; async returns at once.
  void PlayVoicePrompt(LPCTSTR file, BOOL async);
  void PlayManeuverPrompt(int row);
  void PlayExitNumberPrompt(int row);
  // kind: a SimulationEvent.
  void PlaySimulationPrompt(int kind);
  void ResetPromptCounters();
  // Opens the maps that hold the point (highway maps first unless skipped): 1 when the point
  // lies on an open road map afterwards.
  int OpenMapsForPoint(int32_t x, int32_t y, BOOL skipHighwayMaps);
  // --- Points of interest (kavio/places/map_view_pois.cpp): the category table, the found
  // sets, their list and details.
  // Reads the category list (downloaded first, after asking, when missing): 1 when it holds a row.
  int LoadPoiCategoryList();
  // present[i]: row i's file holds points; files too short to hold one are deleted. TRUE when
  // any row's does.
  BOOL FindDownloadedPoiFiles(std::vector<int>& present);
  // The sets of the shown rows read again from their files; the map shows them.
  void LoadFoundPois();
  // Adds one record of a file to row `category`'s set; a record without "|" is skipped.
  void AddFoundPoiRecord(int category, const CString& record);
  // The first shown set's points listed nearest first; a choice shows its details.
  void ShowFoundPoiList();
  // Mode 0: the list line of current entry `index` into `text`; mode 1: its details, and what
  // the user chose there. 0 for an index beyond the list, else 1.
  int HandleFoundPoi(int index, int mode, CString& text);
  void ClearFoundPois();
  // The found points within (tx, ty) of a map point become the current list: their count.
  int FindPoisNearPoint(const BinPoint& point, int tx, int ty);
  // A hold on found points: one shows its details, several their list. FALSE when none lies there.
  BOOL ShowPoisAtScreenPoint(int x, int y);
  // The keyword and the category of an online search: the chosen row, or -1 when cancelled or
  // when the list was refreshed instead.
  int AskPoiKeywordAndCategory(CString& radius, CString& limit, CString& keyword);
  afx_msg void OnViewPoisFound();
  afx_msg void OnClearPoisFound();
  // --- Placeseek (kavio/places/map_view_placeseek.cpp): points of interest downloaded
  // around the map's centre.
  afx_msg void RequestPois();
  // --- Point-of-interest search in the maps (kavio/places/map_view_poi_search.cpp).
  afx_msg void OnFindPointOfInterest(UINT id);
  // Mode: as SetPickedPlaceAs takes it.
  void FindPointOfInterest(int mode);
  int SearchPoiIndexAndSetAs(int mode);
  // The index search: 1 when a point of interest was chosen (point, pick list and found name
  // set), 0 when cancelled or failed.
  int SearchPoiIndex(BinPoint& point);
  // --- Mapfetch (kavio/places/map_view_mapfetch.cpp).
  afx_msg void MapsOnDemand();
  BOOL AskMapfetchPlace(BOOL corridor, CString& city, CString& postalCode, CString& street, CString& latitude,
                        CString& longitude);
  // The centre of the visible map as two "%f" texts in degrees.
  void FormatViewCentreDegrees(CString& latitude, CString& longitude) const;
  // Asks the frame to open the named map (ID_OPEN_MAP_BY_NAME): 1 when it did.
  int RequestMapOpen(const CString& name);
  // 1 when a road of an open map other than a highway map lies near the point.
  int IsPointOnOpenRoadMap(int32_t x, int32_t y);
  void RecordTripPoint(const GpsFix& fix);
  void RouteAgainFromPosition();
  // With destination candidates, no route and a route wanted: a new route, TRUE.
  BOOL RouteIfPending();
  // The GPS position is the route's start and lies within the arrival distance of the
  // destination's flag or of the point where a route to it ends.
  bool StartIsAtDestination() const;
  std::optional<BinPoint> SharedEndPoint(const RouteRecord& record) const;
  // The first and last points of a route record; none when it cannot be read.
  std::vector<BinPoint> RecordEnds(const RouteRecord& r) const;
  // "Arrive at Destination" with its sound; the route and its ends are cleared.
  void ArriveAtDestination();
  void StopSimulationWithoutRows();
  // Set while CalculateRoute runs, its messages included.
  int routeCalculating = 0;

 private:
  void AdvancePassedStop();
  void FollowPosition(POINT position);
  void CheckArrival();
  void ShowArrivalAndClearRoute();
  void EndSimulatedDrive();
  void SpeakDuePrompt();
  void AutoZoom(POINT position);

 public:
  // --- The view's requests to open a map (ID_OPEN_MAP_BY_NAME by file name,
  // ID_OPEN_MAP_BY_PATH by full path): the name or path, and the answer, 1 when the map
  // was opened, else 0.
  CString pendingMapName;
  int mapOpenResult = 0;

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR id);
  // Route commands and their enable rules.
  // With showDialog and stops, the Multiple Stop dialog chooses how they are driven.
  afx_msg void OnNewRoute(BOOL showDialog = TRUE);
  afx_msg void OnReverseRoute();
  afx_msg void OnClearRoute();
  afx_msg void OnClearMultiStops();
  afx_msg void OnZoomDestination();
  afx_msg void OnZoomOrigin();
  afx_msg void OnFullRoute();
  afx_msg void OnZoomMaps();
  afx_msg void OnUpdateNewRoute(CCmdUI* ui);
  afx_msg void OnUpdateRouteHeld(CCmdUI* ui);
  afx_msg void OnUpdateDestination(CCmdUI* ui);
  afx_msg void OnUpdateOrigin(CCmdUI* ui);
  afx_msg void OnUpdateMapsOpen(CCmdUI* ui);
  // The Find menu's place commands, each id in its place mode.
  afx_msg void OnFindContactCommand(UINT id);
  afx_msg void OnChoosePlaceCommand(UINT id);
  afx_msg void OnFindFavorites();
  afx_msg void OnDeleteFavorites();
  DECLARE_MESSAGE_MAP()

 private:
  // The "Set as:" rows acted on, with the roads at the point or those already picked.
  int UsePlaceAs(UINT mode, const BinPoint& point, BOOL picked);
  int AskSetAsRow(const BinPoint& point);
  int MakeDestination(const BinPoint& point, BOOL picked);
  int MakeOrigin(const BinPoint& point, BOOL picked);
  int MakeStop(const BinPoint& point, BOOL picked);
  void TakeFoundPlaceAsDestination();
  void RedrawInPlace();

 private:
  void DrawStartPicture(CDC* dc);
  void RenderPasses(CDC* dc);
  void DrawScreenButtons(CDC* dc);
  void DrawScreenButton(CDC* dc, ScreenButton button, UINT icon);
  void TakeButtonAreas();
  void DrawBirdViewSky(CDC* dc);
  void PolylineInStyle(CDC* dc, int style, int width, COLORREF colour);
  void DrawOneWayArrows(CDC* dc, const char* code, COLORREF colour);
  void LabelLine(const char* code, const char* name, const char* value, COLORREF labelColour);
  void ReadMapCountry(const RouteRecord& piece);
  int DrawRouteRecordAt(CDC* dc, int index, int width);
  int WalkRoute(CDC* dc, int from, int to, int width, int& runStart, bool countFromFirstVisible);
  void DrawRecordPolyline(CDC* dc, const RouteRecord& record);
  void DropDocumentMaps();
  BOOL ChooseStopsDriving();
};

// The process-wide state word of guidance.
extern int theGuidanceWord;
