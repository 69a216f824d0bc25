// The map's on-screen buttons: each face names the command that a tap on it runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "ui/drawlog.h"

// After the program's headers: Qt's keyword macros ("slots") would rename their fields.
#include <QFont>
#include <QImage>
#include <QPainter>

using testhost::Host;

namespace {

using Mask = std::vector<std::string>;

constexpr COLORREF kWhite = RGB(255, 255, 255);

// Rows of '#' (white) and '.', cut to the white pixels' extent.
Mask Crop(const Mask& rows) {
  int left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
  for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
    const size_t first = rows[y].find('#');
    if (first == std::string::npos) continue;
    left = std::min(left, static_cast<int>(first));
    right = std::max(right, static_cast<int>(rows[y].rfind('#')));
    top = std::min(top, y);
    bottom = y;
  }
  Mask cut;
  for (int y = top; y <= bottom; ++y) cut.push_back(rows[y].substr(left, right - left + 1));
  return cut;
}

// The word as a button face writes it: bold, unsmoothed, white, centred in `area` of a
// face of `size`.
Mask WordMask(const QString& word, int pixels, const QSize& size, const QRect& area) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  QFont font("Tahoma");
  font.setPixelSize(pixels);
  font.setBold(true);
  font.setStyleStrategy(QFont::NoAntialias);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(area, Qt::AlignCenter, word);
  p.end();
  Mask rows(size.height(), std::string(size.width(), '.'));
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      if (image.pixel(x, y) == qRgb(255, 255, 255)) rows[y][x] = '#';
  return Crop(rows);
}

Mask ScreenMask(const Host::Capture& screen, const CRect& area) {
  Mask rows(area.Height(), std::string(area.Width(), '.'));
  for (int y = 0; y < area.Height(); ++y)
    for (int x = 0; x < area.Width(); ++x)
      if (screen.Pixel(area.left + x, area.top + y) == kWhite) rows[y][x] = '#';
  return Crop(rows);
}

std::string Show(const Mask& mask) {
  std::string text;
  for (const std::string& row : mask) text += row + "\n";
  return text;
}

// The GPS button's word sits under the GPS state icon, the bottom buttons' words in the
// middle of their faces; the rims stay out of the comparison. The position sharing icon, when
// sharing is on, leaves every face whole.
TEST(MapButtons, EachFaceNamesTheCommandItsTapRuns) {
  kaviotest::SampleTown town;
  for (const bool sharing : {false, true}) {
    SCOPED_TRACE(sharing ? "sharing" : "not sharing");
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      if (sharing) {
        ui::DrawRecorder recorder;
        h.Do([] {
          GetMainFrame()->sharingOn = 1;
          GetMainFrame()->MapView()->Redraw();
        });
        EXPECT_FALSE(recorder.Icons(IDI_FRIEND_SHARING).empty());
      }
      const CRect client = h.Query<CRect>([] {
        CRect r;
        GetMainFrame()->MapView()->GetClientRect(r);
        GetMainFrame()->MapView()->ClientToScreen(r);
        return r;
      });
      const CPoint bottomLeft(client.left + 1, client.bottom - 46);
      const QSize bottomFace(58, 44), topFace(39, 31);
      const struct {
        const char16_t* word;
        int pixels;
        CPoint at;  // the face's top-left corner on the screen
        QSize size;
        QRect area;    // where the face writes its word
        CRect inside;  // the part of the face compared: inside the rim, under the GPS icon
        UINT command;
      } buttons[] = {
          {u"Menu", 13, bottomLeft, bottomFace, QRect(0, 0, 58, 44), CRect(3, 3, 55, 41), ID_MAP_BUTTON_MENU},
          {u"Save\nPlace", 13, bottomLeft + CSize(60, 0), bottomFace, QRect(0, 0, 58, 44), CRect(3, 3, 55, 41),
           ID_SAVE_A_PLACE},
          {u"GPS", 9, CPoint(client.left + 1, client.top + 1), topFace, QRect(0, 19, 39, 9), CRect(3, 19, 36, 28),
           ID_GPS_ON_OFF},
      };
      const Host::Capture screen = h.CaptureScreen();
      h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + (sharing ? "/map-buttons-sharing.png" : "/map-buttons.png"));
      for (const auto& b : buttons) {
        const QString word = QString::fromUtf16(b.word);
        const Mask expected = WordMask(word, b.pixels, b.size, b.area);
        CRect inside = b.inside;
        inside.OffsetRect(b.at.x, b.at.y);
        EXPECT_EQ(Show(ScreenMask(screen, inside)), Show(expected)) << word.toStdString();
        h.TakeCommandsPostedToMain();
        h.Tap(b.at.x + b.size.width() / 2, b.at.y + b.size.height() / 2);
        EXPECT_EQ(h.TakeCommandsPostedToMain(), std::vector<UINT>{b.command}) << word.toStdString();
        while (h.ModalDepth() > 0) h.Key(VK_ESCAPE);
      }
      h.Do([] { GetMainFrame()->sharingOn = 0; });
    });
  }
}

}  // namespace
