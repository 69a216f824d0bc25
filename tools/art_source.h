// The art generators' common part: pictures drawn at build time become PNG data and a
// table of AfxBitmapResource entries in a generated C++ source file.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

#include <functional>
#include <string>
#include <vector>

namespace art {

// The program's palette and line weight; the home-screen item draws with them too, so that it
// looks like the program it starts.
inline const QColor kNavy(0x1c, 0x3f, 0x6e);
inline const QColor kOrange(0xf0, 0x8a, 0x24);
inline const QColor kWhite(0xff, 0xff, 0xff);
inline constexpr int kLine = 2;

// How a map pin is drawn: its circle's centre `lift` radii above the tip, its outline
// `outline` pixels wide, and whether the white dot in the circle is outlined as well.
struct PinStyle {
  double lift = 0;
  double outline = 0;
  bool outlinedDot = false;
};

// A map pin standing on `tip`: an orange circle of `radius` over the point, outlined navy,
// with a white dot in the middle.
void DrawPin(QPainter& p, QPointF tip, double radius, const PinStyle& style);

struct Picture {
  int id = 0;        // 0: known by name only
  std::string name;  // empty: known by id only
  QImage image;
};

// What the generated file holds besides the pictures.
struct SourceLayout {
  std::string prologue;   // a comment and the includes the table needs
  std::string nameSpace;  // the table's namespace; empty: the global one
  std::string table;      // "extern const AfxBitmapResource <table>[]"
  std::string count;      // "extern const size_t <count>"
};

// The generator's main: `argv` is [program, FONTS_CONF, OUTPUT.cpp] (with `withFonts`) or
// [program, OUTPUT.cpp]. Starts an offscreen application (with the program's fonts), draws
// the pictures and writes them. Returns the process's exit status.
int RunGenerator(int argc, char** argv, bool withFonts, const SourceLayout& layout,
                 const std::function<std::vector<Picture>()>& draw);

}  // namespace art
