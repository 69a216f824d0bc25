// Fonts: the application's look, and LOGFONT to QFont.
#include <QFontMetrics>
#include <QStyle>
#include <QStyleFactory>

#include <map>

#include "internal.h"

namespace ui {
namespace {

constexpr int kApplicationFontPixels = 11;
constexpr LONG kBoldFrom = 600;

LOGFONT MakeDefaultLogFont() {
  LOGFONT lf{};
  lf.lfHeight = -kApplicationFontPixels;
  lf.lfWeight = FW_NORMAL;
  const char16_t face[] = u"Tahoma";
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  return lf;
}

QFont BaseFont(const LOGFONT& lf) {
  QFont f(QString::fromUtf16(lf.lfFaceName));
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferBitmap));
  f.setHintingPreference(QFont::PreferFullHinting);
  // GDI weights below 400 would bring up a thin face; the device drew them regular.
  f.setWeight(lf.lfWeight >= kBoldFrom ? QFont::Bold : QFont::Normal);
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  return f;
}

}  // namespace

const LOGFONT& DefaultLogFont() {
  static const LOGFONT lf = MakeDefaultLogFont();
  return lf;
}

// A positive height is the cell height: the largest pixel size whose ascent plus descent
// fits it.
QFont FontFromLog(const LOGFONT& lf) {
  QFont f = BaseFont(lf);
  if (lf.lfHeight < 0) {
    f.setPixelSize(-lf.lfHeight);
  } else if (lf.lfHeight > 0) {
    static std::map<std::pair<QString, LONG>, int> cellSizes;
    const auto key = std::pair(f.key(), lf.lfHeight);
    auto it = cellSizes.find(key);
    if (it == cellSizes.end()) {
      int size = lf.lfHeight;
      for (; size > 1; --size) {
        f.setPixelSize(size);
        if (QFontMetrics(f).height() <= lf.lfHeight) break;
      }
      it = cellSizes.emplace(key, size).first;
    }
    f.setPixelSize(it->second);
  } else {
    f.setPixelSize(kApplicationFontPixels);
  }
  return f;
}

void ApplyUiLook(QApplication& app) {
  app.setStyle(QStyleFactory::create("Fusion"));
  app.setPalette(app.style()->standardPalette());
  app.setFont(FontFromLog(DefaultLogFont()));
  app.setCursorFlashTime(0);
  app.setEffectEnabled(Qt::UI_AnimateMenu, false);
  app.setEffectEnabled(Qt::UI_FadeMenu, false);
}

}  // namespace ui
