// The map view with the document's maps: the start centre from the index file, the
// handles dropped when the maps close, and the overlays drawn over the map.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame/kavio_app.h"
#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/overlay_math.h"
#include "frame/utility.h"
#include "navigation/nmea_receiver.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tgx_writer.h"

using testhost::Host;

namespace {

// One short road from x 18571000 to 18573000 at y 44885000, smaller than the screen at
// any scale: the middle of the map is (18572000, 44885000).
constexpr BinPoint kMiddle{18572000, 44885000};

// Builds the map file's bytes from a text description: a single road of three points on one line,
// 1000 units apart, so the middle point is also the middle of the map. A failed build is reported
// with the writer's error but doesn't stop the test, because EXPECT_TRUE carries on and the bytes
// are returned as they are.
std::vector<uint8_t> RoadMap() {
  std::istringstream text(
      "tgx version=1.0\nmeta FILENAME: road.tgx\nrecord key=0xc17679f6\nfeature 0x4001 171|4 C    1|Rantatie\n"
      "pt 18571000 44885000 18572000 44885000 18573000 44885000\n");
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(tgxwrite::buildTgxFromDescription(text, &bytes, &error)) << error;
  return bytes;
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  // An output stream doesn't create folders, and the fresh data root may not have this one yet.
  std::filesystem::create_directories(path.parent_path());
  // Binary mode keeps each byte as given. The stream is a temporary, so the file is flushed and
  // closed at the end of this statement, before the program is started on it.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The index file's bytes: each stored plus 0x80.
std::string StoredIndex(const std::string& plain) {
  std::string bytes;
  // The sum is made in int and cut back to one byte: '0' (0x30) is stored as 0xB0 and '!' (0x21)
  // as 0xA1. Going through unsigned char keeps a negative char from entering the sum.
  for (char c : plain) bytes += static_cast<char>(static_cast<unsigned char>(c) + 0x80);
  return bytes;
}

const std::string kLength = "00000000000000000060";
// Must agree with the number in kLength, since Header pads up to this size.
constexpr size_t kHeaderBytes = 60;
// The centre is stored as y, then x, the reverse of BinPoint's order. The text is 62 characters
// long, so it is not shorter than its length field says.
const std::string kStoredCentre = kLength + "!1.00!44890000 18570000!TEST!!60!60!60!60!";

// A header as long as its length field says, blanks after the fields.
std::string Header(const std::string& fields) {
  // The fields may take at most 40 characters beside the 20 of the length. With more, the unsigned
  // subtraction would wrap to a huge count and the string constructor would throw.
  // "!1.00!@!TEST!!" has 14 characters and gets 26 blanks.
  return kLength + fields + std::string(kHeaderBytes - kLength.size() - fields.size(), ' ');
}

// Null when the active document is of another class. The tests use the result at once, so call it
// only while the program runs with its document.
CKavio6Doc* Doc() { return dynamic_cast<CKavio6Doc*>(GetMainFrame()->GetActiveDocument()); }
CMapView* View() { return GetMainFrame()->MapView(); }

struct Folder {
  // Writes the map in the constructor, so it is on disk before RunProgram gets its path. The index
  // file is left to each test. Only the path is kept, so the data root has to outlive the folder's
  // use.
  explicit Folder(const testhost::FreshDataRoot& root) : path(root.Path() / "My Documents") {
    const std::vector<uint8_t> map = RoadMap();
    WriteBytes(path / "road.tgx", std::string(map.begin(), map.end()));
  }
  std::string Map() const { return (path / "road.tgx").string(); }
  std::filesystem::path path;
};

TEST(MapView, StartCentreFromTheIndexFileOrTheMiddleOfTheMap) {
  struct Case {
    const char* name;
    std::optional<std::string> index;  // none: no index file
    bool message;
    BinPoint centre;
  } cases[] = {
      {"missing", std::nullopt, true, kMiddle},
      {"stored", kStoredCentre, false, {18570000, 44890000}},
      {"no centre", Header("!1.00!@!TEST!!"), false, kMiddle},
      {"short", "0000!1.0", false, kMiddle},
      // Shorter than its length field: what would read as a centre is a cut number.
      {"cut", kStoredCentre.substr(0, 40), false, kMiddle},
      {"one separator", Header("!1.00 44890000 18570000"), false, kMiddle},
      {"no numbers", Header("!1.00!north east!"), false, kMiddle},
  };
  for (const Case& c : cases) {
    // Each case gets its own root and program run, so no index file or view state carries over
    // from the case before.
    testhost::FreshDataRoot root;
    Folder folder(root);
    // The index lies beside the map under the same name with the extension inx. In the "cut" case
    // the first 40 characters end in "44890000 18570", so the x value has lost its last three
    // digits.
    if (c.index) WriteBytes(folder.path / "road.inx", StoredIndex(*c.index));
    Host::RunProgram(theApp, {folder.Map()}, [&](Host& h) {
      if (c.message) {
        // A failed ASSERT leaves only this lambda, and the loop goes on with the next case. The
        // message has to be closed before the checks below, which expect no modal dialog.
        ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE) << c.name;
        EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), CString(u"Error to open index file"));
        h.Tap(h.ControlCentre(IDOK));
      }
      EXPECT_EQ(h.ModalDepth(), 0u) << c.name;  // the message comes once per open
      const BinPoint centre = h.Query<BinPoint>([] { return BinPoint{View()->proj.centreX, View()->proj.centreY}; });
      EXPECT_EQ(centre.x, c.centre.x) << c.name;
      EXPECT_EQ(centre.y, c.centre.y) << c.name;
      EXPECT_EQ(h.Query<int>([] { return View()->mapsOpen; }), 1);
      // The wanted scale and the scale in use are separate values: 50 stays wanted while the view
      // shows 8.
      EXPECT_EQ(h.Query<int>([] { return View()->wantedScale; }), 50);
      // A map smaller than the screen: its maximum scale lies below 8, the scale does not.
      EXPECT_EQ(h.Query<int>([] { return View()->proj.scale; }), 8);
    });
  }
}

TEST(MapView, DropsTheHandlesWhenTheMapsCloseAndTakesTheNewOnes) {
  testhost::FreshDataRoot root;
  Folder folder(root);
  // An index without a centre is enough here: the file only has to exist, as a missing one would
  // open the message box and leave it over the test.
  WriteBytes(folder.path / "road.inx", StoredIndex(kLength + "!1.00!@!TEST!!"));
  Host::RunProgram(theApp, {folder.Map()}, [&](Host& h) {
    EXPECT_TRUE(h.Query<bool>([] { return View()->reader == Doc()->reader && View()->reader != nullptr; }));
    h.Do([] { Doc()->CloseAllMaps(); });
    EXPECT_TRUE(h.Query<bool>([] { return View()->reader == nullptr && View()->route == nullptr; }));
    EXPECT_EQ(h.Query<int>([] { return View()->mapsOpen; }), 0);
    h.Do([] { View()->Redraw(); });  // the start picture, no reader call
    h.Do([] { theApp.OpenDocumentFile(u"\\My Documents\\road.tgx"); });
    // Compared with the document's handle and not with the earlier one, since a new reader may
    // well get the address of the closed one.
    EXPECT_TRUE(h.Query<bool>([] { return View()->reader == Doc()->reader && View()->reader != nullptr; }));
  });
}

// Overlays drawn over the map, probed on the view's surface.
struct OverlayProbe {
  COLORREF background;
  COLORREF friends[kMaxFriends];
  COLORREF pointerNorth;
  COLORREF barLeft, barStripe;
  int barPixels;
  int expectedBarPixels;
};

void PlaceFriends(CMainFrame* frame, const CMapView* view) {
  frame->friendCount = 7;  // more than the table holds
  frame->friends.selectedCount = 1;
  // Offsets run in steps of 40 pixels from the centre: i = 0 gives -80, i = 2 gives 0 and i = 4
  // gives 80. The spacing keeps the symbols apart, so each probe reads its own friend.
  for (int i = 0; i < kMaxFriends; ++i) {
    frame->friends.selected[i] = 1;
    frame->friends.positions[i] =
        POINT{view->proj.centreX + (i * 40 - 80) * view->proj.xScale, view->proj.centreY + 80 * view->proj.scale};
  }
}

TEST(MapView, OverlaysGpsArrowFriendsRoseAndScaleBar) {
  testhost::FreshDataRoot root;
  Folder folder(root);
  WriteBytes(folder.path / "road.inx", StoredIndex(kLength + "!1.00!@!TEST!!"));
  Host::RunProgram(theApp, {folder.Map()}, [&](Host& h) {
    const OverlayProbe probe = h.Query<OverlayProbe>([] {
      CMainFrame* frame = GetMainFrame();
      CMapView* view = View();
      OverlayProbe p{};
      frame->gpsOn = 1;
      frame->nonUsLocale = 0;
      view->compassStyle = 0;
      view->routeState.gpsIsRouteStart = 1;
      // Starts from the receiver's current fix so that the other fields keep their values, then
      // puts the position exactly on the view's centre. The bearings to the targets below are then
      // plain north and east.
      GpsFix fix = theNmeaReceiver.Snapshot();
      fix.longitude = view->proj.centreX * kDegreesPerMapUnit;
      fix.latitude = view->proj.centreY * kDegreesPerMapUnit;
      theNmeaReceiver.Publish(fix);
      // A count above zero makes the destination count as set. The point has the same x and a
      // larger y, so it lies due north and the pointer's tip should be above the rose's centre.
      view->routeState.destination.count = 1;
      view->routeState.destination.point = BinPoint{view->proj.centreX, view->proj.centreY + 100000};
      PlaceFriends(frame, view);
      CClientDC dc(view);
      view->RenderMap(&dc);
      view->DrawGpsCursor(&dc, 30, view->proj.screenCentreX, view->proj.screenCentreY);
      const CRect c = view->proj.client;
      // Centre of the rose, measured from the bottom right corner. The pointer is probed 12 pixels
      // from it in the expected direction.
      const int cx = c.right - 25, cy = c.bottom - 46;
      p.background = dc.GetPixel(5, c.bottom / 2);
      p.pointerNorth = dc.GetPixel(cx, cy - 12);
      for (int i = 0; i < kMaxFriends; ++i) {
        POINT s;
        view->MapToScreen(frame->friends.positions[i].x, frame->friends.positions[i].y, s);
        // Three pixels above the friend's own point, a spot its symbol covers.
        p.friends[i] = dc.GetPixel(s.x, s.y - 3);
      }
      p.barPixels = view->scaleBarPixels;
      p.expectedBarPixels = ScaleBarMiles(view->proj.scale).lengthPixels;
      // The bar ends 2 pixels from the right edge, so its left end follows from its length. The
      // probed row lies 5 pixels above the bottom edge.
      const int right = c.right - 2, y = c.bottom - 2 - 3, left = right - p.barPixels;
      p.barLeft = dc.GetPixel(left + 1, y);
      // Middle of the bar's second quarter, which is white. With 80 pixels the offset is 20 + 10 =
      // 30, halfway between 20 and 40.
      p.barStripe = dc.GetPixel(left + p.barPixels / 4 + p.barPixels / 8, y);
      return p;
    });
    h.Screenshot(KAVIO_SCREENSHOT_DIR "/map-overlays.png");
    // Without a destination the pointer turns to the map mark, east of the position.
    const COLORREF pointerEast = h.Query<COLORREF>([] {
      CMapView* view = View();
      // The mark is used only when no destination is set, so the count has to be cleared before
      // this render.
      view->routeState.destination.count = 0;
      Doc()->markedPlace = BinPoint{view->proj.centreX + 100000, view->proj.centreY};
      CClientDC dc(view);
      view->RenderMap(&dc);
      return dc.GetPixel(view->proj.client.right - 25 + 12, view->proj.client.bottom - 46);
    });
    // COLORREF holds blue, green, red from the high byte down: 0xD2FFFF is a pale yellow, and
    // 0x0000FF below is pure red, not blue.
    EXPECT_EQ(probe.background, 0xD2FFFFu);
    for (COLORREF f : probe.friends) EXPECT_NE(f, probe.background);
    EXPECT_EQ(probe.pointerNorth, 0x0000FFu);
    EXPECT_EQ(pointerEast, 0x0000FFu);
    EXPECT_EQ(probe.barPixels, probe.expectedBarPixels);
    EXPECT_EQ(probe.barLeft, 0x000000u);
    EXPECT_EQ(probe.barStripe, 0xFFFFFFu);
  });
}

TEST(MapView, RoseWithoutDestinationOrMarkPointsNowhere) {
  testhost::FreshDataRoot root;
  Folder folder(root);
  WriteBytes(folder.path / "road.inx", StoredIndex(kLength + "!1.00!@!TEST!!"));
  Host::RunProgram(theApp, {folder.Map()}, [&](Host& h) {
    // Looks for the pointer's red in the 51 by 51 pixels around the rose's centre, with the same
    // GPS and compass settings as the overlay test but neither target set.
    const bool anyRed = h.Query<bool>([] {
      CMapView* view = View();
      GetMainFrame()->gpsOn = 1;
      view->compassStyle = 0;
      view->routeState.gpsIsRouteStart = 1;
      CClientDC dc(view);
      view->RenderMap(&dc);
      const CRect c = view->proj.client;
      const int cx = c.right - 25, cy = c.bottom - 46;
      for (int y = cy - 25; y <= cy + 25; ++y)
        for (int x = cx - 25; x <= cx + 25; ++x)
          if (dc.GetPixel(x, y) == 0x0000FF) return true;
      return false;
    });
    EXPECT_FALSE(anyRed);
  });
}

}  // namespace

namespace {

// Looks for an exact match of the colour. The right and bottom edges are outside the box, as usual
// for CRect, and an empty box gives false.
bool HasColour(CDC& dc, CRect box, COLORREF colour) {
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      if (dc.GetPixel(x, y) == colour) return true;
  return false;
}

TEST(MapView, RouteEndMarksAndTheCornerCompass) {
  testhost::FreshDataRoot root;
  Folder folder(root);
  WriteBytes(folder.path / "road.inx", StoredIndex(kLength + "!1.00!@!TEST!!"));
  Host::RunProgram(theApp, {folder.Map()}, [&](Host& h) {
    struct Seen {
      bool northArrow, cornerIcon, origin, destination, stops;
    };
    const Seen seen = h.Query<Seen>([] {
      CMapView* view = View();
      Seen s{};
      const int32_t x = view->proj.centreX, y = view->proj.centreY;
      // Map units per pixel across, so 80 * px moves a point 80 pixels sideways whatever the
      // scale.
      const int px = view->proj.xScale;
      RouteState& r = view->routeState;
      r.origin = RouteEnd{{}, 1, {x - 80 * px, y}};
      r.destination = RouteEnd{{}, 1, {x + 80 * px, y}};
      r.stopCount = 2;
      // The visiting order is the reverse of the table's order, so stops[1], whose mark is probed
      // below, comes first.
      r.stopOrder[0] = 1;
      r.stopOrder[1] = 0;
      r.stops[0].point = {x - 30 * px, y - 60 * view->proj.scale};
      r.stops[1].point = {x + 30 * px, y - 60 * view->proj.scale};
      CClientDC dc(view);
      view->RenderMap(&dc);
      const CRect c = view->proj.client;
      // Has to be read before heading-up is turned on: at this point the corner must show
      // something other than background, yet none of the north arrow's red.
      s.cornerIcon = !HasColour(dc, CRect(c.right - 40, c.top, c.right, c.top + 40), 0x0000FF) &&
                     dc.GetPixel(c.right - 25, c.top + 8) != view->background;
      POINT o, d;
      view->MapToScreen(r.origin.point.x, r.origin.point.y, o);
      view->MapToScreen(r.destination.point.x, r.destination.point.y, d);
      // The mark's picture starts 8 pixels left of the point and 32 above it, and the pixel probed
      // is at (8, 4) inside the picture.
      s.origin = dc.GetPixel(o.x - 8 + 8, o.y - 32 + 4) == 0x3CA02C;  // the green cloth
      s.destination = HasColour(dc, CRect(d.x - 8, d.y - 28, d.x + 8, d.y - 12), 0x000000);
      POINT st;
      view->MapToScreen(r.stops[1].point.x, r.stops[1].point.y, st);
      s.stops = HasColour(dc, CRect(st.x - 8, st.y - 32, st.x + 24, st.y), 0x000000);
      // Heading-up: the north arrow turned by the rotation, red halves in the corner.
      view->proj.headingUp = 1;
      view->SetViewRotation(30);
      // A second render is needed, since the surface still holds the north-up picture.
      view->RenderMap(&dc);
      // Both reds must be present, the bright one and the dark one, so an arrow with only one half
      // drawn fails.
      s.northArrow = HasColour(dc, CRect(c.right - 40, c.top, c.right, c.top + 40), 0x0000FF) &&
                     HasColour(dc, CRect(c.right - 40, c.top, c.right, c.top + 40), 0x000080);
      return s;
    });
    h.Screenshot(KAVIO_SCREENSHOT_DIR "/map-route-marks.png");
    EXPECT_TRUE(seen.cornerIcon);
    EXPECT_TRUE(seen.origin);
    EXPECT_TRUE(seen.destination);
    EXPECT_TRUE(seen.stops);
    EXPECT_TRUE(seen.northArrow);
  });
}

}  // namespace

namespace {

TEST(MapView, FeaturePointsBeyondTheBufferAndTheVisibilityTest) {
  testhost::FreshDataRoot root;
  Folder folder(root);
  WriteBytes(folder.path / "road.inx", StoredIndex(kLength + "!1.00!@!TEST!!"));
  Host::RunProgram(theApp, {folder.Map()}, [&](Host& h) {
    struct Result {
      int count, lastMatches, far, oneNear, none;
    };
    const Result r = h.Query<Result>([] {
      CMapView* view = View();
      const int32_t x = view->proj.centreX, y = view->proj.centreY;
      std::vector<BinPoint> points;
      for (int i = 0; i < 5000; ++i) points.push_back({x + i * 10, y - i * 10});
      Result out{};
      // A refused projection gives -1, so that a count left from an earlier call can't pass for
      // the right answer.
      out.count = view->ProjectFeaturePoints(points.data(), 5000, FALSE) == 1 ? view->screenPointCount : -1;
      POINT last;
      view->MapToScreen(points.back().x, points.back().y, last);
      // The last point is checked against MapToScreen because a count alone wouldn't show whether
      // the points at the far end were really stored.
      out.lastMatches = view->screenPoints[4999].x == last.x && view->screenPoints[4999].y == last.y;
      // Three screens away every way: not near; one point inside makes the piece near.
      std::vector<BinPoint> farAway(3, BinPoint{x + 3 * 240 * view->proj.xScale, y});
      out.far = view->ProjectFeaturePoints(farAway.data(), 3, TRUE);
      // Only the middle point moves onto the screen while both ends stay far off, so a test of the
      // end points alone would miss it.
      farAway[1] = BinPoint{x, y};
      out.oneNear = view->ProjectFeaturePoints(farAway.data(), 3, TRUE);
      // No points at all count as not near, even though the array itself holds a visible one.
      out.none = view->ProjectFeaturePoints(farAway.data(), 0, TRUE);
      return out;
    });
    EXPECT_EQ(r.count, 5000);
    EXPECT_TRUE(r.lastMatches);
    EXPECT_EQ(r.far, 0);
    EXPECT_EQ(r.oneNear, 1);
    EXPECT_EQ(r.none, 0);
  });
}

}  // namespace

namespace {

TEST(MapView, CandidateRoadsOfTheRouteEnds) {
  testhost::FreshDataRoot root;
  Folder folder(root);
  WriteBytes(folder.path / "road.inx", StoredIndex(kLength + "!1.00!@!TEST!!"));
  Host::RunProgram(theApp, {folder.Map()}, [&](Host& h) {
    const COLORREF onRoad = h.Query<COLORREF>([] {
      CMapView* view = View();
      Geodexer* reader = view->reader;
      // Filters stay set across queries: the render's last pass left its own.
      GeodexerCatFilter(reader, 1, "7");
      GeodexerCatFilter(reader, 0, nullptr);
      GeodexerCatFilter(reader, 2, nullptr);
      GeodexerCatFilter(reader, 'B', nullptr);
      // The window reaches 5000 units each way from the middle, while the road extends only 1000,
      // so the whole road lies inside.
      TgxBinReaderRectLimit(reader, kMiddle.x - 5000, kMiddle.y - 5000, kMiddle.x + 5000, kMiddle.y + 5000);
      // Comes after the filters and the window, so the walk starts from the beginning with both in
      // force.
      GeodexerReset(reader);
      RouteRecord piece{};
      BinPoint* points = nullptr;
      // The first piece with points (the walk may first report the end of a source's areas).
      int32_t n = 0;
      char code[6];
      // A result of -1 is passed over and the walk goes on, 0 ends it, and 2 or more is a piece
      // with a line to draw. The limit of ten keeps the loop from running on without end.
      for (int tries = 0; tries < 10 && n < 2; ++tries) {
        n = TgxBinReaderNextFeature(reader, code, nullptr, nullptr, nullptr, &piece, &points);
        if (n == 0) break;
      }
      // Returns a value that can't be the expected green but tells how the walk ended: 100 for no
      // more features, 99 for a last result of -1.
      if (n < 2) return COLORREF(static_cast<COLORREF>(100 + n));
      view->routeState.origin.candidates[0] = piece;
      view->routeState.origin.count = 1;
      CClientDC dc(view);
      view->RenderMap(&dc);
      POINT s;
      // 400 units east of the middle, on the stretch between the road's second and third points,
      // so the pixel belongs to the line and not to a corner point.
      view->MapToScreen(kMiddle.x + 400, kMiddle.y, s);
      return dc.GetPixel(s.x, s.y);
    });
    EXPECT_EQ(onRoad, 0x00FF00u);  // origin candidates in green
  });
}

}  // namespace
