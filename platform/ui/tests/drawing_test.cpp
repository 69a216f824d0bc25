// Pixels of the GDI primitives, read back from the device screen.
#include <gtest/gtest.h>

#include "test_app.h"
#include "testhost/host.h"
#include "ui/drawlog.h"

using testhost::Host;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// The view's client area starts under the top bar.
constexpr int kTop = 26;

// Draws with `draw` into the view and returns the device-screen pixels asked for.
void WithDrawing(const std::function<void(CDC*)>& draw, const std::function<void(Host&)>& check) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [&](Host& h) {
    h.Do([&] {
      // The view keeps this function and may run it again at a later repaint, so `draw` has to
      // give the same picture when repeated.
      ActiveTestView()->draw = [&](CDC* dc) {
        CRect r;
        ActiveTestView()->GetClientRect(r);
        // The white ground makes kWhite mean "nothing was drawn here" in the checks.
        dc->FillSolidRect(r, kWhite);
        draw(dc);
      };
      ActiveTestView()->Invalidate();
    });
    check(h);
  });
}

TEST(Drawing, ThinLinesLeaveOutTheirLastPixelInEveryDirection) {
  WithDrawing(
      [](CDC* dc) {
        CPen pen(PS_SOLID, 1, kRed);
        CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(10, 10);
        dc->LineTo(60, 10);  // left to right
        dc->MoveTo(60, 20);
        dc->LineTo(10, 20);  // right to left: Qt's own line would keep x 10 and drop x 60
        dc->MoveTo(100, 10);
        dc->LineTo(100, 50);  // downwards
        // The right angle at 150,10 gives one horizontal, one vertical and one slanted edge, so
        // the corners are tested where different directions meet.
        const POINT tri[3] = {{150, 10}, {190, 10}, {150, 50}};
        dc->Polygon(tri, 3);  // a closed outline keeps every vertex
        dc->SelectObject(old);
      },
      [](Host& h) {
        EXPECT_EQ(h.Pixel(10, kTop + 10), kRed);
        // LineTo excludes its end point: from 10 to 60 the pixels 10 to 59 are drawn.
        EXPECT_EQ(h.Pixel(59, kTop + 10), kRed);
        EXPECT_EQ(h.Pixel(60, kTop + 10), kWhite);
        // Drawn the other way, the start at 60 is painted and the end at 10 is left out, the
        // mirror image of the first line.
        EXPECT_EQ(h.Pixel(60, kTop + 20), kRed);
        EXPECT_EQ(h.Pixel(11, kTop + 20), kRed);
        EXPECT_EQ(h.Pixel(10, kTop + 20), kWhite);
        EXPECT_EQ(h.Pixel(100, kTop + 49), kRed);
        EXPECT_EQ(h.Pixel(100, kTop + 50), kWhite);
        // An outline that treated its sides as separate open lines in one pass would still need
        // its closing side to cover the first and last corners.
        for (POINT v : {POINT{150, 10}, POINT{190, 10}, POINT{150, 50}}) EXPECT_EQ(h.Pixel(v.x, kTop + v.y), kRed);
      });
}

TEST(Drawing, WidePensAreRoundAndDashedWidePensSolid) {
  WithDrawing(
      [](CDC* dc) {
        CPen wide(PS_DASH, 5, kBlue);
        CPen* old = dc->SelectObject(&wide);
        dc->MoveTo(20, 100);
        dc->LineTo(120, 100);
        CPen dashed(PS_DASH, 1, kRed);
        dc->SelectObject(&dashed);
        dc->MoveTo(20, 150);
        dc->LineTo(120, 150);
        // The first segment, 100 long, lies wholly to the left of the view. The line below runs
        // over the same stretch without the extra vertex, so it shows where the dashes should
        // fall.
        const POINT broken[3] = {{-101, 170}, {-1, 170}, {60, 170}};
        dc->Polyline(broken, 3);
        const POINT straight[2] = {{-101, 180}, {60, 180}};
        dc->Polyline(straight, 2);
        dc->SelectObject(old);
      },
      [](Host& h) {
        // Samples 20, 27 and so on up to 118. The pen asks for PS_DASH, but at width 5 the line
        // must be unbroken.
        for (int x = 20; x <= 120; x += 7) EXPECT_EQ(h.Pixel(x, kTop + 100), kBlue) << x;  // no gaps
        // A dashed polyline keeps its pattern across a segment that lies beside the view.
        const Host::Capture s = h.CaptureScreen();
        // If the dashes restarted at the vertex -1, or the hidden segment were skipped without
        // counting its length, the two rows would differ somewhere.
        for (int x = 0; x < 60; ++x) EXPECT_EQ(s.Pixel(x, kTop + 170), s.Pixel(x, kTop + 180)) << x;
        // A pen 5 wide centred on y 100 covers 98 to 102, so 104 stays white.
        EXPECT_EQ(h.Pixel(70, kTop + 98), kBlue);
        EXPECT_EQ(h.Pixel(70, kTop + 102), kBlue);
        EXPECT_EQ(h.Pixel(70, kTop + 104), kWhite);
        EXPECT_EQ(h.Pixel(121, kTop + 100), kBlue);  // the round cap passes the end point
        EXPECT_EQ(h.Pixel(20, kTop + 150), kRed);    // a one-pixel dashed pen has gaps
        EXPECT_EQ(h.Pixel(27, kTop + 150), kWhite);
      });
}

TEST(Drawing, FilledPolygonsEllipsesAndRectangles) {
  WithDrawing(
      [](CDC* dc) {
        CBrush brush(kBlue);
        CBrush* oldBrush = dc->SelectObject(&brush);
        // Without a pen the square shows the fill alone, and its edges at 49 and 50 are not hidden
        // by an outline.
        dc->SelectStockObject(NULL_PEN);
        const POINT square[4] = {{10, 10}, {50, 10}, {50, 50}, {10, 50}};
        dc->Polygon(square, 4);
        dc->SelectStockObject(BLACK_PEN);
        dc->Ellipse(150, 90, 210, 130);
        dc->Rectangle(60, 160, 100, 200);
        // The local brush is taken out of the DC before its destructor runs, since GDI objects
        // must not be deleted while selected.
        dc->SelectObject(oldBrush);
      },
      [](Host& h) {
        EXPECT_EQ(h.Pixel(10, kTop + 10), kBlue);
        EXPECT_EQ(h.Pixel(49, kTop + 49), kBlue);
        EXPECT_EQ(h.Pixel(50, kTop + 30), kWhite);  // right edge outside, as GDI fills
        EXPECT_EQ(h.Pixel(30, kTop + 50), kWhite);
        EXPECT_EQ(h.Pixel(180, kTop + 110), kBlue);
        EXPECT_NE(h.Pixel(150, kTop + 110), kWhite);  // the box's left edge is on the ellipse
        EXPECT_EQ(h.Pixel(210, kTop + 110), kWhite);  // its right edge is outside
        EXPECT_EQ(h.Pixel(60, kTop + 160), RGB(0, 0, 0));
        // The rectangle from 60 to 100 excludes its right and bottom limits, so the black
        // outline's last pixel is at 99.
        EXPECT_EQ(h.Pixel(99, kTop + 199), RGB(0, 0, 0));
        EXPECT_EQ(h.Pixel(100, kTop + 199), kWhite);
        EXPECT_EQ(h.Pixel(80, kTop + 180), kBlue);
      });
}

TEST(Drawing, TextHasItsColourTwoColoursOnlyAndExtentsMatchDrawing) {
  CSize extent;
  WithDrawing(
      [&](CDC* dc) {
        LOGFONT lf{};
        lf.lfHeight = 16;   // cell height
        lf.lfWeight = 100;  // a thin weight draws the regular face
        std::u16string face = u"Tahoma";
        // The copy brings no terminator; the zeros from lf{} end the name. The face must therefore
        // be shorter than the array.
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        CFont font;
        font.CreateFontIndirect(&lf);
        CFont* old = dc->SelectObject(&font);
        dc->SetTextColor(kRed);
        dc->SetBkMode(TRANSPARENT);
        dc->TextOut(10, 10, CString(u"Kavio"));
        // Measured with the font still selected, so it describes the same text that was just
        // drawn.
        extent = dc->GetTextExtent(CString(u"Kavio"));
        dc->SetBkMode(OPAQUE);
        dc->SetBkColor(kBlue);
        dc->TextOut(10, 60, CString(u"Kavio"));
        dc->SelectObject(old);
      },
      [&](Host& h) {
        // lfHeight 16 is a cell height, so the measured line may be smaller but not taller.
        EXPECT_LE(h.Query<LONG>([&] { return extent.cy; }), 16);
        int red = 0;
        const Host::Capture screen = h.CaptureScreen();
        for (int y = 10; y < 30; ++y) {
          for (int x = 10; x < 60; ++x) {
            const COLORREF c = screen.Pixel(x, kTop + y);
            // Smoothed glyph edges would give colours between red and white. The box ends at y 29,
            // clear of the second text, whose blue background starts at 60.
            EXPECT_TRUE(c == kRed || c == kWhite) << x << "," << y;
            red += c == kRed;
          }
        }
        // A blank area would pass the loop above, so enough red pixels must also be found.
        EXPECT_GT(red, 30);
        // The pixel is the corner of the text cell, outside the ink of the first letter, so it
        // shows the background colour.
        EXPECT_EQ(h.Pixel(10, kTop + 60), kBlue);  // the opaque background
      });
}

}  // namespace

namespace {

// A positive height asks for the cell height, a negative one for the character height without its
// internal leading. As above, the zeroed structure terminates the face name.
LOGFONT Font(const std::u16string& face, LONG height, LONG weight) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return lf;
}

// Text extents name the face that draws: the alias file maps the program's face names.
TEST(Fonts, FaceNamesWeightsAndHeights) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    // The string is the same for each font, so a difference in size can only come from the font.
    auto extent = [&](const LOGFONT& lf) {
      return h.Query<CSize>([lf] {
        CClientDC dc(ActiveTestView());
        CFont font;
        font.CreateFontIndirect(&lf);
        dc.SelectObject(&font);
        return dc.GetTextExtent(CString(u"Navigation to Lehtola"));
      });
    };
    const CSize tahoma = extent(Font(u"Tahoma", -12, 400));
    // Equal width and height stand for the same face here, as the test cannot see the face's name
    // through an extent.
    EXPECT_EQ(extent(Font(u"Small Fonts", -12, 400)), tahoma);   // both DejaVu Sans
    EXPECT_LT(extent(Font(u"Arial", -12, 400)).cx, tahoma.cx);   // Liberation Sans is narrower
    EXPECT_EQ(extent(Font(u"Tahoma", -12, 100)), tahoma);        // a thin weight draws regular
    EXPECT_GT(extent(Font(u"Tahoma", -12, 700)).cx, tahoma.cx);  // bold
    // The cell height is an upper limit: a request for 16 may give a line of 15, but not of 17.
    for (LONG cell : {12, 16, 24}) EXPECT_LE(extent(Font(u"Tahoma", cell, 400)).cy, cell) << cell;
    // The limit alone would also hold if one small font served each request, so 16 must really
    // come out taller than 12.
    EXPECT_GT(extent(Font(u"Tahoma", 16, 400)).cy, extent(Font(u"Tahoma", 12, 400)).cy);
  });
}

TEST(Drawing, DrawTextBreaksAtWordsAndAligns) {
  int oneLine = 0, wrapped = 0;
  // As wide as the drawn box, 10 to 110, so both calls break the text at the same words; the
  // height of 0 is left for DT_CALCRECT to fill in.
  CRect calc(0, 0, 100, 0);
  WithDrawing(
      [&](CDC* dc) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(kRed);
        CRect r(10, 10, 110, 200);
        // This short word fits in 100 pixels, so the returned height is that of one line and
        // serves as the unit for counting lines.
        oneLine = dc->DrawText(CString(u"Kavio"), &r, DT_LEFT | DT_WORDBREAK);
        CRect second(10, 100, 110, 200);
        wrapped = dc->DrawText(CString(u"Turn left onto Lehtolankatu"), &second, DT_CENTER | DT_WORDBREAK);
        // DT_CALCRECT only measures; it changes the rectangle and draws nothing, so it adds no red
        // pixels.
        dc->DrawText(CString(u"Turn left onto Lehtolankatu"), &calc, DT_CALCRECT | DT_WORDBREAK);
      },
      [&](Host& h) {
        const int lines = h.Query<int>([&] { return wrapped / oneLine; });
        EXPECT_GE(lines, 2);
        // The measured height must equal the height that the drawing call returned.
        EXPECT_EQ(h.Query<int>([&] { return calc.Height(); }), wrapped);
        // Each line of the wrapped text has red pixels, and none spill past the box.
        const Host::Capture screen = h.CaptureScreen();
        for (int line = 0; line < lines; ++line) {
          int red = 0;
          for (int y = 100 + line * oneLine; y < 100 + (line + 1) * oneLine; ++y) {
            // The scan is wider than the box, so centred text that spills over on either side is
            // caught.
            for (int x = 0; x < 240; ++x) {
              if (screen.Pixel(x, kTop + y) == kRed) {
                ++red;
                EXPECT_TRUE(x >= 10 && x < 110) << x;
              }
            }
          }
          // A line without ink would mean that the returned height counts a row of text that was
          // not drawn.
          EXPECT_GT(red, 0) << line;
        }
      });
}

TEST(Drawing, MemoryBitmapsBlitAndStretch) {
  WithDrawing(
      [](CDC* dc) {
        CDC memory;
        memory.CreateCompatibleDC(dc);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(dc, 4, 4);
        CBitmap* old = memory.SelectObject(&bitmap);
        memory.FillSolidRect(0, 0, 4, 4, kBlue);
        // One odd pixel in the corner shows whether the copy is placed the right way round and how
        // far each source pixel is stretched.
        memory.SetPixel(0, 0, kRed);
        dc->BitBlt(20, 20, 4, 4, &memory, 0, 0, SRCCOPY);
        dc->StretchBlt(40, 20, 8, 8, &memory, 0, 0, 4, 4, SRCCOPY);
        CBrush brush(kRed);
        CBrush* oldBrush = dc->SelectObject(&brush);
        dc->PatBlt(60, 20, 3, 3, PATCOPY);
        dc->SelectObject(oldBrush);
        // The bitmap is declared after the DC and so destroyed before it; it must be deselected by
        // then.
        memory.SelectObject(old);
      },
      [](Host& h) {
        const Host::Capture s = h.CaptureScreen();
        EXPECT_EQ(s.Pixel(20, kTop + 20), kRed);
        EXPECT_EQ(s.Pixel(21, kTop + 20), kBlue);
        EXPECT_EQ(s.Pixel(23, kTop + 23), kBlue);
        // The copy is 4 wide from x 20, so 23 is its last column and 24 is untouched.
        EXPECT_EQ(s.Pixel(24, kTop + 23), kWhite);
        // Doubled without smoothing: the red pixel becomes a 2 x 2 block.
        EXPECT_EQ(s.Pixel(41, kTop + 21), kRed);
        // Doubling maps source column 0 to 40 and 41 and column 1 to 42 and 43, so the colour must
        // change exactly here.
        EXPECT_EQ(s.Pixel(42, kTop + 21), kBlue);
        // The last pixel of the 8 x 8 result comes from source pixel 3,3.
        EXPECT_EQ(s.Pixel(47, kTop + 27), kBlue);
        EXPECT_EQ(s.Pixel(62, kTop + 22), kRed);
        EXPECT_EQ(s.Pixel(63, kTop + 22), kWhite);
      });
}

// The red pixels of the screen inside the view, as view coordinates.
std::vector<CPoint> RedPixels(Host& h) {
  std::vector<CPoint> out;
  const Host::Capture s = h.CaptureScreen();
  // Starts below the top bar, so red in the bar cannot be taken for the view's drawing.
  for (int y = kTop; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.Pixel(x, y) == kRed) out.emplace_back(x, y - kTop);
  return out;
}

CRect BoundsOf(const std::vector<CPoint>& points) {
  // Starts inside out, so the first point replaces all four sides. Right and bottom are exclusive:
  // the single point 5,7 gives 5,7,6,8. With no points the rectangle stays inverted and counts as
  // empty, which the caller tests.
  CRect r(10000, 10000, -10000, -10000);
  for (CPoint p : points) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x + 1);
    r.bottom = std::max(r.bottom, p.y + 1);
  }
  return r;
}

// Escapement turns the text counter-clockwise about its top-left point: at 90 degrees
// the text runs upwards from the anchor and its glyphs lie to the anchor's right.
TEST(Drawing, TurnedTextIsAnchoredAtItsTopLeft) {
  // Escapement is in tenths of a degree: upright, a quarter turn and three quarters.
  for (LONG escapement : {0, 900, 2700}) {
    SCOPED_TRACE(escapement);
    CSize extent;
    WithDrawing(
        [&](CDC* dc) {
          LOGFONT lf = Font(u"Tahoma", 16, 400);
          // Both angles are set alike, because GDI's default mode expects the glyphs to turn
          // together with the baseline.
          lf.lfEscapement = lf.lfOrientation = escapement;
          CFont font;
          font.CreateFontIndirect(&lf);
          CFont* old = dc->SelectObject(&font);
          dc->SetTextColor(kRed);
          dc->SetBkMode(TRANSPARENT);
          dc->TextOut(120, 150, CString(u"Lehtola"));
          // The extent is that of the unturned text: cx runs along the text whatever its angle,
          // which is why the expected boxes below swap cx and cy.
          extent = dc->GetTextExtent(CString(u"Lehtola"));
          dc->SelectObject(old);
        },
        [&](Host& h) {
          const CSize e = h.Query<CSize>([&] { return extent; });
          const CRect box = BoundsOf(RedPixels(h));
          // Without this a missing text would go on to compare an inverted rectangle.
          ASSERT_FALSE(box.IsRectEmpty());
          CRect expected;
          if (escapement == 0) expected = CRect(120, 150, 120 + e.cx, 150 + e.cy);
          // At 90 degrees the length goes upwards and the line height to the right. An extent of
          // 50 x 16 gives 120,100,136,150.
          if (escapement == 900) expected = CRect(120, 150 - e.cx, 120 + e.cy, 150);
          // At 270 degrees the length goes down and the line height to the left: the same extent
          // gives 104,150,120,200.
          if (escapement == 2700) expected = CRect(120 - e.cy, 150, 120, 150 + e.cx);
          // One pixel of slack on each side for rounding in the turn.
          expected.InflateRect(1, 1);
          // Both PtInRect and the box exclude their right and bottom edges, so the last inked
          // pixel is found by stepping back by one.
          EXPECT_TRUE(expected.PtInRect(box.TopLeft()) && expected.PtInRect(box.BottomRight() - CSize(1, 1)))
              << box.left << "," << box.top << "-" << box.right << "," << box.bottom;
          // The long side of the ink follows the turn.
          EXPECT_EQ(escapement == 0, box.Width() > box.Height());
        });
  }
}

TEST(Drawing, ExtTextOutFillsAndClipsToItsRectangle) {
  WithDrawing(
      [](CDC* dc) {
        dc->SetTextColor(kRed);
        dc->SetBkColor(kBlue);
        // ETO_OPAQUE must fill the rectangle even though the background mode is transparent.
        dc->SetBkMode(TRANSPARENT);
        const CRect box(20, 40, 60, 60);
        dc->ExtTextOut(20, 42, ETO_OPAQUE | ETO_CLIPPED, box, CString(u"Lehtolankatu 12"), nullptr);
        dc->ExtTextOut(20, 100, ETO_CLIPPED, nullptr, CString(u"Lehtolankatu 12"), nullptr);  // no rectangle: no clip
      },
      [](Host& h) {
        // 59,59 is the last pixel inside the box, and 60 is the first one outside.
        EXPECT_EQ(h.Pixel(59, kTop + 59), kBlue);
        EXPECT_EQ(h.Pixel(60, kTop + 59), kWhite);
        const std::vector<CPoint> red = RedPixels(h);
        int clippedRow = 0, freeRow = 0;
        for (CPoint p : red) {
          // The row at 80 separates the two texts, which start at y 42 and y 100.
          if (p.y < 80) {
            EXPECT_TRUE(CRect(20, 40, 60, 60).PtInRect(p)) << p.x << "," << p.y;
            ++clippedRow;
          } else if (p.x >= 60) {
            ++freeRow;
          }
        }
        // Both counts guard against an empty result: clipped text must still leave some ink, and
        // the free text must really run past x 60.
        EXPECT_GT(clippedRow, 10);
        EXPECT_GT(freeRow, 10);
      });
}

// R2_NOT inverts under thin and wide pens, so drawing twice restores; SRCINVERT
// exclusive-ors a picture in; WHITENESS and PATCOPY fill.
TEST(Drawing, InvertingLinesAndBlits) {
  WithDrawing(
      [](CDC* dc) {
        dc->FillSolidRect(0, 0, 240, 40, kBlue);
        CPen thin(PS_SOLID, 1, kRed), wide(PS_SOLID, 5, kRed);
        CPen* old = dc->SelectObject(&thin);
        // SetROP2 returns the mode it replaces, so this also checks that a DC starts with
        // R2_COPYPEN.
        EXPECT_EQ(dc->SetROP2(R2_NOT), R2_COPYPEN);
        dc->MoveTo(10, 10);
        dc->LineTo(100, 10);
        dc->MoveTo(10, 20);
        dc->LineTo(100, 20);
        dc->MoveTo(10, 20);
        dc->LineTo(100, 20);  // twice: back to blue
        dc->SelectObject(&wide);
        dc->MoveTo(120, 10);
        dc->LineTo(200, 10);
        // Back to plain drawing before the old pen returns, so that the steps below do not invert.
        dc->SetROP2(R2_COPYPEN);
        dc->SelectObject(old);

        CDC memory;
        memory.CreateCompatibleDC(dc);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(dc, 8, 8);
        CBitmap* oldBitmap = memory.SelectObject(&bitmap);
        memory.FillSolidRect(0, 0, 8, 8, kBlue);
        dc->BitBlt(20, 60, 8, 8, &memory, 0, 0, SRCINVERT);
        dc->BitBlt(40, 60, 8, 8, &memory, 0, 0, SRCCOPY);
        // WHITENESS reads no source, so a null source DC is valid here. It covers only 40 to 43 of
        // the 8 x 8 picture just copied.
        dc->BitBlt(40, 60, 4, 4, nullptr, 0, 0, WHITENESS);
        memory.SelectObject(oldBitmap);
        CBrush brush(kRed);
        CBrush* oldBrush = dc->SelectObject(&brush);
        dc->PatBlt(60, 60, 5, 5, PATCOPY);
        dc->SelectObject(oldBrush);
      },
      [](Host& h) {
        const Host::Capture s = h.CaptureScreen();
        // The pen is red, but R2_NOT ignores its colour and flips what lies beneath.
        EXPECT_EQ(s.Pixel(50, kTop + 10), RGB(255, 255, 0));  // blue inverted
        EXPECT_EQ(s.Pixel(50, kTop + 20), kBlue);
        EXPECT_EQ(s.Pixel(160, kTop + 10), RGB(255, 255, 0));
        // Two rows off the centre still belongs to the pen of width 5. A stroke whose parts
        // overlapped and inverted twice would show blue again.
        EXPECT_EQ(s.Pixel(160, kTop + 12), RGB(255, 255, 0));
        EXPECT_EQ(s.Pixel(24, kTop + 64), RGB(255, 255, 0));  // white xor blue
        // The blit from x 20 is 8 wide and ends at 27.
        EXPECT_EQ(s.Pixel(28, kTop + 64), kWhite);
        // Inside the whitened corner, while 45,65 below lies outside it and keeps the copied blue.
        EXPECT_EQ(s.Pixel(41, kTop + 61), kWhite);
        EXPECT_EQ(s.Pixel(45, kTop + 65), kBlue);
        EXPECT_EQ(s.Pixel(64, kTop + 64), kRed);
        EXPECT_EQ(s.Pixel(65, kTop + 64), kWhite);
      });
}

// A word wider than its box ends in "..." within the box; a word that fits is drawn whole.
TEST(Drawing, DrawTextCutsAWordTooWideWithAnEllipsis) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    // Created before the drawing starts, so that both DrawText calls are in its log.
    ui::DrawRecorder recorder;
    int width = 0;
    int cutWidth = 0;
    h.Do([&] {
      CClientDC dc(ActiveTestView());
      CRect narrow(0, 0, 40, 60);
      dc.DrawText(CString(u"Leppakujankatu"), &narrow, DT_LEFT | DT_WORDBREAK | DT_WORD_ELLIPSIS);
      CRect wide(0, 0, 200, 60);
      dc.DrawText(CString(u"Kuja"), &wide, DT_LEFT | DT_WORDBREAK | DT_WORD_ELLIPSIS);
      width = narrow.Width();
      // The recorded text is measured in the DC that drew it, so the width is taken with the same
      // font.
      for (const ui::DrawCall& call : recorder.Of(ui::DrawKind::Text))
        if (call.text.GetLength() > 3 && call.text.Right(3) == CString(u"..."))
          cutWidth = dc.GetTextExtent(call.text).cx;
    });
    const std::vector<ui::DrawCall> texts = recorder.Of(ui::DrawKind::Text);
    // One text call for each DrawText shows that the long word was cut and not broken over several
    // lines.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text.Right(3), CString(u"..."));
    // For a result such as "Lepp..." the length is 7, so 4 letters were kept, and they must be the
    // first 4 of the original word.
    const int kept = texts[0].text.GetLength() - 3;
    EXPECT_GT(kept, 0);
    EXPECT_EQ(texts[0].text.Left(kept), CString(u"Leppakujankatu").Left(kept));
    // cutWidth stays 0 if no recorded text ended in dots, and the limit below would then pass
    // without testing anything.
    EXPECT_GT(cutWidth, 0);
    EXPECT_LE(cutWidth, width);
    EXPECT_EQ(texts[1].text, CString(u"Kuja"));
  });
}

TEST(Drawing, RecorderLogsWhatWasDrawnWithWhat) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    ui::DrawRecorder recorder;
    h.Do([] {
      CClientDC dc(ActiveTestView());
      CPen pen(PS_DASH, 3, kRed);
      CBrush brush(kBlue);
      dc.SelectObject(&pen);
      dc.SelectObject(&brush);
      const POINT line[3] = {{1, 2}, {3, 4}, {5, 6}};
      dc.Polyline(line, 3);
      // The same points go through both calls, so the log must tell them apart by kind, and only
      // the polygon uses the brush.
      dc.Polygon(line, 3);
      LOGFONT lf = Font(u"Tahoma", 14, 700);
      // Tenths of a degree again, so 330 degrees.
      lf.lfEscapement = 3300;
      CFont font;
      font.CreateFontIndirect(&lf);
      dc.SelectObject(&font);
      dc.SetTextColor(kRed);
      dc.ExtTextOut(7, 8, ETO_CLIPPED, nullptr, CString(u"Main St"), nullptr);
      // Selecting a null font brings back the DC's default font for the next text; the local font
      // is thereby free to be destroyed.
      dc.SelectObject(static_cast<CFont*>(nullptr));
      dc.TextOut(9, 10, CString(u"12"));
      dc.BitBlt(0, 0, 30, 20, nullptr, 0, 0, WHITENESS);
      // The stock pen and brush replace the local ones, which are destroyed when this block ends,
      // before the DC.
      dc.SelectStockObject(BLACK_PEN);
      dc.SelectStockObject(WHITE_BRUSH);
    });
    const std::vector<ui::DrawCall> lines = recorder.Of(ui::DrawKind::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points.size(), 3u);
    EXPECT_EQ(lines[0].penWidth, 3);
    EXPECT_EQ(lines[0].penStyle, PS_DASH);
    EXPECT_EQ(lines[0].penColour, kRed);
    const std::vector<ui::DrawCall> polygons = recorder.Of(ui::DrawKind::Polygon);
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_TRUE(polygons[0].filled);
    EXPECT_EQ(polygons[0].brushColour, kBlue);
    const auto text = recorder.FindText(CString(u"Main St"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->face, CString(u"Tahoma"));
    EXPECT_EQ(text->fontHeight, 14);
    EXPECT_EQ(text->fontWeight, 700);
    EXPECT_EQ(text->escapement, 3300);
    EXPECT_EQ(text->textColour, kRed);
    EXPECT_EQ(text->points[0].x, 7);
    // The option is logged as it was passed, although without a rectangle it has no clipping
    // effect.
    EXPECT_EQ(text->textOptions, static_cast<UINT>(ETO_CLIPPED));
    // The colour is printed as the COLORREF value, whose lowest byte is red, so RGB(255, 0, 0)
    // reads 0000FF and not FF0000.
    EXPECT_EQ(text->Describe(), "Text 7,8 \"Main St\" Tahoma h14 w700 esc3300 colour 0000FF");
    const auto number = recorder.FindText(CString(u"12"));  // the DC's default font
    ASSERT_TRUE(number);
    EXPECT_EQ(number->fontHeight, -11);
    EXPECT_EQ(number->face, CString(u"Tahoma"));
    const std::vector<ui::DrawCall> blits = recorder.Of(ui::DrawKind::Blit);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].rop, WHITENESS);
    // The call gave a position and a size, while the log holds left, top, right and bottom; they
    // look alike here only because the position is 0,0.
    EXPECT_EQ(blits[0].rect, CRect(0, 0, 30, 20));
  });
}

}  // namespace
