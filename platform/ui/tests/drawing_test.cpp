// Pixels of the GDI primitives, read back from the device screen.
#include <gtest/gtest.h>

#include "test_app.h"
#include "testhost/host.h"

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
      ActiveTestView()->draw = [&](CDC* dc) {
        CRect r;
        ActiveTestView()->GetClientRect(r);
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
        const POINT tri[3] = {{150, 10}, {190, 10}, {150, 50}};
        dc->Polygon(tri, 3);  // a closed outline keeps every vertex
        dc->SelectObject(old);
      },
      [](Host& h) {
        EXPECT_EQ(h.Pixel(10, kTop + 10), kRed);
        EXPECT_EQ(h.Pixel(59, kTop + 10), kRed);
        EXPECT_EQ(h.Pixel(60, kTop + 10), kWhite);
        EXPECT_EQ(h.Pixel(60, kTop + 20), kRed);
        EXPECT_EQ(h.Pixel(11, kTop + 20), kRed);
        EXPECT_EQ(h.Pixel(10, kTop + 20), kWhite);
        EXPECT_EQ(h.Pixel(100, kTop + 49), kRed);
        EXPECT_EQ(h.Pixel(100, kTop + 50), kWhite);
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
        dc->SelectObject(old);
      },
      [](Host& h) {
        for (int x = 20; x <= 120; x += 7) EXPECT_EQ(h.Pixel(x, kTop + 100), kBlue) << x;  // no gaps
        EXPECT_EQ(h.Pixel(70, kTop + 98), kBlue);
        EXPECT_EQ(h.Pixel(70, kTop + 102), kBlue);
        EXPECT_EQ(h.Pixel(70, kTop + 104), kWhite);
        EXPECT_EQ(h.Pixel(121, kTop + 100), kBlue);  // the round cap passes the end point
        EXPECT_EQ(h.Pixel(20, kTop + 150), kRed);     // a one-pixel dashed pen has gaps
        EXPECT_EQ(h.Pixel(27, kTop + 150), kWhite);
      });
}

TEST(Drawing, FilledPolygonsEllipsesAndRectangles) {
  WithDrawing(
      [](CDC* dc) {
        CBrush brush(kBlue);
        CBrush* oldBrush = dc->SelectObject(&brush);
        dc->SelectStockObject(NULL_PEN);
        const POINT square[4] = {{10, 10}, {50, 10}, {50, 50}, {10, 50}};
        dc->Polygon(square, 4);
        dc->SelectStockObject(BLACK_PEN);
        dc->Ellipse(150, 90, 210, 130);
        dc->Rectangle(60, 160, 100, 200);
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
        lf.lfHeight = 16;  // cell height
        lf.lfWeight = 100;  // a thin weight draws the regular face
        std::u16string face = u"Tahoma";
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        CFont font;
        font.CreateFontIndirect(&lf);
        CFont* old = dc->SelectObject(&font);
        dc->SetTextColor(kRed);
        dc->SetBkMode(TRANSPARENT);
        dc->TextOut(10, 10, CString(u"Kavio"));
        extent = dc->GetTextExtent(CString(u"Kavio"));
        dc->SetBkMode(OPAQUE);
        dc->SetBkColor(kBlue);
        dc->TextOut(10, 60, CString(u"Kavio"));
        dc->SelectObject(old);
      },
      [&](Host& h) {
        EXPECT_LE(h.Query<LONG>([&] { return extent.cy; }), 16);
        int red = 0;
        const Host::Capture screen = h.CaptureScreen();
        for (int y = 10; y < 30; ++y) {
          for (int x = 10; x < 60; ++x) {
            const COLORREF c = screen.Pixel(x, kTop + y);
            EXPECT_TRUE(c == kRed || c == kWhite) << x << "," << y;
            red += c == kRed;
          }
        }
        EXPECT_GT(red, 30);
        EXPECT_EQ(h.Pixel(10, kTop + 60), kBlue);  // the opaque background
      });
}

}  // namespace

namespace {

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
    EXPECT_EQ(extent(Font(u"Small Fonts", -12, 400)), tahoma);  // both DejaVu Sans
    EXPECT_LT(extent(Font(u"Arial", -12, 400)).cx, tahoma.cx);   // Liberation Sans is narrower
    EXPECT_EQ(extent(Font(u"Tahoma", -12, 100)), tahoma);        // a thin weight draws regular
    EXPECT_GT(extent(Font(u"Tahoma", -12, 700)).cx, tahoma.cx);  // bold
    for (LONG cell : {12, 16, 24}) EXPECT_LE(extent(Font(u"Tahoma", cell, 400)).cy, cell) << cell;
    EXPECT_GT(extent(Font(u"Tahoma", 16, 400)).cy, extent(Font(u"Tahoma", 12, 400)).cy);
  });
}

TEST(Drawing, DrawTextBreaksAtWordsAndAligns) {
  int oneLine = 0, wrapped = 0;
  CRect calc(0, 0, 100, 0);
  WithDrawing(
      [&](CDC* dc) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(kRed);
        CRect r(10, 10, 110, 200);
        oneLine = dc->DrawText(CString(u"Kavio"), &r, DT_LEFT | DT_WORDBREAK);
        CRect second(10, 100, 110, 200);
        wrapped = dc->DrawText(CString(u"Turn left onto Lehtolankatu"), &second, DT_CENTER | DT_WORDBREAK);
        dc->DrawText(CString(u"Turn left onto Lehtolankatu"), &calc, DT_CALCRECT | DT_WORDBREAK);
      },
      [&](Host& h) {
        const int lines = h.Query<int>([&] { return wrapped / oneLine; });
        EXPECT_GE(lines, 2);
        EXPECT_EQ(h.Query<int>([&] { return calc.Height(); }), wrapped);
        // Each line of the wrapped text has red pixels, and none spill past the box.
        const Host::Capture screen = h.CaptureScreen();
        for (int line = 0; line < lines; ++line) {
          int red = 0;
          for (int y = 100 + line * oneLine; y < 100 + (line + 1) * oneLine; ++y) {
            for (int x = 0; x < 240; ++x) {
              if (screen.Pixel(x, kTop + y) == kRed) {
                ++red;
                EXPECT_TRUE(x >= 10 && x < 110) << x;
              }
            }
          }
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
        memory.SetPixel(0, 0, kRed);
        dc->BitBlt(20, 20, 4, 4, &memory, 0, 0, SRCCOPY);
        dc->StretchBlt(40, 20, 8, 8, &memory, 0, 0, 4, 4, SRCCOPY);
        CBrush brush(kRed);
        CBrush* oldBrush = dc->SelectObject(&brush);
        dc->PatBlt(60, 20, 3, 3, PATCOPY);
        dc->SelectObject(oldBrush);
        memory.SelectObject(old);
      },
      [](Host& h) {
        const Host::Capture s = h.CaptureScreen();
        EXPECT_EQ(s.Pixel(20, kTop + 20), kRed);
        EXPECT_EQ(s.Pixel(21, kTop + 20), kBlue);
        EXPECT_EQ(s.Pixel(23, kTop + 23), kBlue);
        EXPECT_EQ(s.Pixel(24, kTop + 23), kWhite);
        // Doubled without smoothing: the red pixel becomes a 2 x 2 block.
        EXPECT_EQ(s.Pixel(41, kTop + 21), kRed);
        EXPECT_EQ(s.Pixel(42, kTop + 21), kBlue);
        EXPECT_EQ(s.Pixel(47, kTop + 27), kBlue);
        EXPECT_EQ(s.Pixel(62, kTop + 22), kRed);
        EXPECT_EQ(s.Pixel(63, kTop + 22), kWhite);
      });
}

}  // namespace
