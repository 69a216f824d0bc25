// Label text and route shields, checked through the draw-call recorder; and one picture of
// a map canvas (roads, a named lake, the three shields) written for a person to look at.
#include "frame/label_draw.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame/area_fill.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "ui/drawlog.h"

using testhost::Host;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kLabelColour = RGB(0x80, 0x00, 0x80);
// Marks a table row that expects the plain name: the test then wants no icon call at all instead
// of comparing ids.
constexpr UINT kNoIcon = 0;

// Runs `draw` on the UI thread with a memory DC over a 240 x 320 bitmap and the program's
// pictures, and returns what was drawn.
std::vector<ui::DrawCall> Record(const std::function<void(CDC*)>& draw) {
  // Declared outside the scenario because the recorder lives inside it: the calls have to be taken
  // out before the recorder goes.
  std::vector<ui::DrawCall> calls;
  Host::Run([](Host&) { AfxSetResources(&kavioResources); },
            [&](Host& h) {
              ui::DrawRecorder recorder;
              h.Do([&] {
                CDC dc;
                dc.CreateCompatibleDC(nullptr);
                CBitmap bitmap;
                bitmap.CreateCompatibleBitmap(&dc, 240, 320);
                CBitmap* old = dc.SelectObject(&bitmap);
                draw(&dc);
                // GDI cannot free a bitmap that is still selected into a DC. `bitmap` is declared
                // after `dc` and so destroyed first; the old bitmap has to be back in the DC by
                // then.
                dc.SelectObject(old);
              });
              calls = recorder.Calls();
            });
  return calls;
}

// Builds a label whose four corners differ in both coordinates, so that an expected position shows
// which extremes were used. The smallest x is 10, the smallest y 5 and the largest y 40, each from
// a different corner: (10, 5) and (10, 40) are themselves no corners. Fields not set here stay
// zero.
MapLabel LabelAt(const char* name, int dx, int dy, int sizeClass) {
  MapLabel l{};
  l.corner[0] = {10, 20};
  l.corner[1] = {30, 5};
  l.corner[2] = {50, 25};
  l.corner[3] = {35, 40};
  l.startX = 120;
  l.startY = 160;
  l.dx = dx;
  l.dy = dy;
  l.textColour = kLabelColour;
  l.sizeClass = sizeClass;
  // A name longer than the field is cut, and the result still ends in a null.
  std::snprintf(l.name, sizeof l.name, "%s", name);
  return l;
}

TEST(LabelDraw, ShieldsAndNames) {
  const struct {
    const char* name;
    UINT icon;
    // UTF-16, so the 8-bit names are checked after their conversion: byte C4 becomes U+00C4 at the
    // start of a word and U+00E4 inside it.
    const char16_t* text;
  } cases[] = {
      {"I-405", kInterstateShieldIcon, u"405"},
      {"I 405", kInterstateShieldIcon, u"405"},
      {"I405", kInterstateShieldIcon, u"405"},
      {"MAIN ST", kNoIcon, u"Main St"},
      {"US-101", kUsRouteShieldIcon, u"101"},
      {"CA-1", kStateRouteShieldIcon, u"CA-1"},
      {"Hwy 12", kStateRouteShieldIcon, u"Hwy12"},
      {"SR 520", kStateRouteShieldIcon, u"SR-520"},
      {"I-0", kNoIcon, u"I-0"},
      {"IRVINE I-5", kNoIcon, u"Irvine I-5"},         // the first I decides
      {"IRVINE I-5 US 6", kUsRouteShieldIcon, u"6"},  // ... and the US test still runs
      {"HOME 3 RD", kNoIcon, u"Home 3 Rd"},           // "ME" inside a word is no prefix
      {"SMITH-JONES RD", kNoIcon, u"Smith-Jones Rd"},
      {"O'NEIL AVE", kNoIcon, u"O'neil Ave"},
      {"\xC4KK\xC4 TIE", kNoIcon, u"\u00C4kk\u00E4 Tie"},  // 8-bit letters lowered too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Direction (100, 0) is flat, so these rows differ in the name alone; the angles have their
    // own test below.
    const MapLabel label = LabelAt(c.name, 100, 0, 3);
    const std::vector<ui::DrawCall> calls = Record([&](CDC* dc) { DrawMapLabel(dc, label); });
    // Holds pointers into `calls`, which stay valid because that vector is not changed after it is
    // filled.
    std::vector<const ui::DrawCall*> icons, texts;
    for (const ui::DrawCall& call : calls) {
      if (call.kind == ui::DrawKind::Icon) icons.push_back(&call);
      if (call.kind == ui::DrawKind::Text) texts.push_back(&call);
    }
    // An assertion that ends the test, since texts[0] is read next. It also shows that a shield
    // replaces the name: "I-405" gives one text, "405", and not the name as well.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, CString(c.text));
    if (c.icon == kNoIcon) {
      EXPECT_TRUE(icons.empty());
      EXPECT_EQ(texts[0]->textColour, kLabelColour);
      EXPECT_EQ(texts[0]->face, CString(u"Tahoma"));
      continue;
    }
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0]->iconId, c.icon);
    // Centred on the segment start at the icon's own size; the number in the DC's font.
    EXPECT_EQ(icons[0]->points[0].x, 120 - 16);
    EXPECT_EQ(icons[0]->points[0].y, 160 - 16);
    // The US shield takes a black number, the Interstate and state shields a white one; the
    // label's own colour is used for plain names.
    EXPECT_EQ(texts[0]->textColour, c.icon == kUsRouteShieldIcon ? kBlack : kWhite);
    // Negative, unlike the heights in the angle test: GDI reads a negative height as that of the
    // characters without internal leading, a positive one as that of the whole cell.
    EXPECT_EQ(texts[0]->fontHeight, -11);
    // Checks the side, not the exact offset: text centred on the start point has its top-left
    // corner to the left of it and above it.
    EXPECT_LT(texts[0]->points[0].x, 120);
    EXPECT_LT(texts[0]->points[0].y, 160);
  }
}

// Calls the matcher directly, without drawing. It returns 1 and writes the shield's text, or
// returns 0. A number has to follow the prefix and must not be zero. "ACACIA CA_9" skips the CA
// inside the first word and matches the one after the blank; twelve nines are cut to nine digits.
TEST(LabelDraw, StateRoutePrefixesCountAtTheStartOrAfterABlank) {
  const struct {
    const char* name;
    const char* shield;  // null: no state route
  } cases[] = {
      {"CA-1", "CA-1"},      {"OLD CA 1", "CA-1"},  {"ACACIA CA_9", "CA-9"}, {"Hwy 12", "Hwy12"},
      {"Hwy12", "Hwy12"},    {"SR 520", "SR-520"},  {"HOME 3 RD", nullptr},  {"MAIN ST", nullptr},
      {"CA-0", nullptr},     {"CA", nullptr},       {"", nullptr},           {"WA 999999999999", "WA-999999999"},
      {"AL 5 AK 6", "AL-5"}, {"AK 6 AL 5", "AL-5"},  // table order, not name order
  };
  for (const auto& c : cases) {
    // A new, empty buffer for each row, so text left by an earlier match cannot satisfy a later
    // comparison.
    char out[kShieldTextSize] = "";
    EXPECT_EQ(MatchStateRouteName(c.name, out, sizeof out), c.shield ? 1 : 0) << c.name;
    if (c.shield) {
      EXPECT_STREQ(out, c.shield) << c.name;
    }
  }
}

TEST(LabelDraw, AnglesSnapAndChooseTheFont) {
  const struct {
    // Screen y grows downwards, so a negative dy is a road that climbs: (100, -27) rises at about
    // 15 degrees and (100, 58) falls at about 30.
    int dx, dy, sizeClass;
    // Escapement is in tenths of a degree, counter-clockwise. For (100, 58) that is 360 - 30.1 =
    // 329.9 degrees, hence 3299. The font depends on the snapped angle as well as the class: class
    // 5 is 14 high and bold when flat, but 16 high at weight 100 when it runs at 45 degrees.
    LONG escapement, height, weight;
    // Flat and falling text starts at the smallest x and smallest y of the corners, (10, 5);
    // rising and upright text at the smallest x and largest y, (10, 40).
    POINT at;
  } cases[] = {
      {100, -27, 5, 0, 14, 700, {10, 5}},  // 15 degrees: horizontal
      {100, -27, 4, 0, 15, 100, {10, 5}},     {100, -27, 3, 0, 14, 100, {10, 5}},
      {100, -27, 1, 0, 13, 100, {10, 5}},     {17, -100, 3, 900, 16, 100, {10, 40}},  // 80 degrees: straight up
      {17, -100, 2, 900, 15, 100, {10, 40}},  {17, -100, 1, 900, 14, 100, {10, 40}},
      {100, 58, 3, 3299, 16, 100, {10, 5}},  // -30 degrees: turned to 330
      {100, -100, 5, 450, 16, 100, {10, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " class " << c.sizeClass);
    const MapLabel label = LabelAt("MAIN ST", c.dx, c.dy, c.sizeClass);
    const std::vector<ui::DrawCall> calls = Record([&](CDC* dc) { DrawMapLabel(dc, label); });
    ASSERT_EQ(calls.size(), 1u);
    const ui::DrawCall& text = calls[0];
    EXPECT_EQ(text.escapement, c.escapement);
    EXPECT_EQ(text.fontHeight, c.height);
    EXPECT_EQ(text.fontWeight, c.weight);
    EXPECT_EQ(text.points[0].x, c.at.x);
    EXPECT_EQ(text.points[0].y, c.at.y);
    // Compared as a whole, so ETO_OPAQUE must be absent: with it the text's rectangle would be
    // painted over the map.
    EXPECT_EQ(text.textOptions, static_cast<UINT>(ETO_CLIPPED));
  }
}

// A map canvas: a lake with its name, streets with their names and the three shield
// roads, drawn as the render will (areas, roads, then the placed labels), and written to
// the screenshot folder.
TEST(LabelDraw, MapCanvasPicture) {
  constexpr COLORREF kBackground = RGB(0xF0, 0xEE, 0xE4);
  constexpr COLORREF kWater = RGB(0x00, 0xC0, 0xFF);
  constexpr COLORREF kRoad = RGB(0xFF, 0xFF, 0xFF);
  struct Road {
    std::vector<POINT> points;
    const char* name;
    int width;
  };
  const std::vector<Road> roads = {
      {{{0, 40}, {240, 60}}, "MAIN ST", 7},
      {{{70, 320}, {80, 200}, {90, 60}, {110, 0}}, "SMITH-JONES RD", 5},
      {{{140, 320}, {200, 200}, {240, 170}}, "O'NEIL AVE", 5},
      {{{24, 290}, {120, 300}}, "I-405", 9},
      {{{24, 160}, {44, 230}}, "US-101", 7},
      {{{170, 60}, {230, 120}}, "CA-1", 7},
      {{{8, 104}, {76, 102}}, "HOME 3 RD", 5},
  };
  // The ring is closed by hand: its last point repeats the first.
  const std::vector<POINT> lake = {{100, 85}, {220, 75}, {236, 140}, {200, 205}, {105, 180}, {100, 85}};
  std::vector<ui::DrawCall> calls;
  const std::string folder = KAVIO_SCREENSHOT_DIR;
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/map-labels.png";
  // Removes the picture of an earlier run, which could otherwise be taken for this one's.
  std::filesystem::remove(path);
  Host::Run([](Host&) { AfxSetResources(&kavioResources); },
            [&](Host& h) {
              ui::DrawRecorder recorder;
              CWnd window;
              h.Do([&] {
                window.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 240, 320), nullptr, 0);
                CClientDC dc(&window);
                dc.FillSolidRect(0, 0, 240, 320, kBackground);
                // The label and area functions take no canvas object and keep their state between
                // calls. The resets and the clip rectangle therefore come before the first ring
                // and the first label.
                InitLabelGlyphs();
                ResetPlacedLabels();
                SetAreaClipRect(0, 0, 240, 320);
                ResetAreaEdges();
                AddAreaRing(lake.data(), static_cast<int>(lake.size()), 1, "LAKE LEHTO");
                FillAreas(&dc, kWater, kWhite);
                for (const Road& road : roads) {
                  // The casing is two pixels wider than the fill drawn over it, which leaves a
                  // grey edge of one pixel on each side of the road.
                  CPen casing(PS_SOLID, road.width + 2, RGB(0x90, 0x90, 0x90)), fill(PS_SOLID, road.width, kRoad);
                  CPen* old = dc.SelectObject(&casing);
                  dc.Polyline(road.points.data(), static_cast<int>(road.points.size()));
                  dc.SelectObject(&fill);
                  dc.Polyline(road.points.data(), static_cast<int>(road.points.size()));
                  // Both pens are destroyed at the end of this pass, so neither may still be
                  // selected.
                  dc.SelectObject(old);
                  MapLabel label{};
                  // A road that gets no layout is skipped and a refused placement is not reported
                  // here; the checks at the end show which names and shields were drawn.
                  if (LayoutPolylineLabel(road.points.data(), static_cast<int>(road.points.size()), road.name, label,
                                          RGB(0x20, 0x20, 0x20), 3))
                    TryPlaceLabel(label);
                }
                // Comes after the loop, so no later road is painted across a label.
                DrawPlacedLabels(&dc);
              });
              calls = recorder.Calls();
              EXPECT_TRUE(h.Screenshot(path));
              const Host::Capture screen = h.CaptureScreen();
              // The shields are drawn at their own size: the Interstate's navy body stays within
              // its 32 x 32 box around the segment start.
              const ui::DrawCall* interstate = nullptr;
              for (const ui::DrawCall& c : calls)
                if (c.kind == ui::DrawKind::Icon && c.iconId == kInterstateShieldIcon) interstate = &c;
              ASSERT_NE(interstate, nullptr);
              const POINT corner = interstate->points[0];
              int navy = 0;
              // Scans 40 x 40 pixels, four more than the icon on each side, so a stretched or
              // shifted shield would show navy outside its box.
              for (int y = corner.y - 4; y < corner.y + 36; ++y) {
                for (int x = corner.x - 4; x < corner.x + 36; ++x) {
                  if (screen.Pixel(x, y) != RGB(0x1c, 0x3f, 0x6e)) continue;
                  ++navy;
                  EXPECT_TRUE(x >= corner.x && x < corner.x + 32 && y >= corner.y && y < corner.y + 32)
                      << x << "," << y;
                }
              }
              // Without this a shield that was never painted would pass, as no pixel would lie
              // outside the box.
              EXPECT_GT(navy, 200);
              // A window has to be destroyed on the thread that created it, and after the capture
              // that needs it on screen.
              h.Do([&] { window.DestroyWindow(); });
            });
  for (UINT icon : {kInterstateShieldIcon, kUsRouteShieldIcon, kStateRouteShieldIcon}) {
    bool found = false;
    for (const ui::DrawCall& c : calls) found |= c.kind == ui::DrawKind::Icon && c.iconId == icon;
    EXPECT_TRUE(found) << icon;
  }
  std::vector<CString> texts;
  for (const ui::DrawCall& c : calls)
    if (c.kind == ui::DrawKind::Text) texts.push_back(c.text);
  for (const char16_t* t : {u"Lake Lehto", u"Main St", u"Smith-Jones Rd", u"O'neil Ave", u"Home 3 Rd"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), CString(t)), texts.end()) << CString(t).ToUtf8();
}

}  // namespace
