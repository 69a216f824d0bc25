/*
 * Runs a picture generator from its command line to the finished source file. RunGenerator checks
 * the arguments, starts Qt, opens the output and then calls the drawing callback, whose pictures
 * Source turns into text: one byte array per picture through PngArray, then the table that refers
 * to those arrays. DrawPin stands apart from this path and paints on whatever painter it is given.
 */
#include "art_source.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QPainterPath>

#include <cstdio>
#include <cstdlib>

namespace art {
namespace {

// The white dot's radius, in parts of the pin's.
constexpr double kDotParts = 2.5;
// The circle's arc: from 60 degrees below the right, round the top, leaving the tip's gap.
constexpr double kArcStart = -60;
// Qt counts angles counter-clockwise, so the arc ends at 240 degrees and leaves the 60 degrees
// around straight down open.
constexpr double kArcSweep = 300;

constexpr int kBytesPerLine = 24;

std::string PngArray(const std::string& variable, const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  std::string text = "static const unsigned char " + variable + "[] = {";
  for (int i = 0; i < png.size(); ++i) {
    if (i % kBytesPerLine == 0) text += "\n ";
    // Without the cast, bytes above 127 could print as negative numbers, which do not fit an
    // unsigned char initialiser; the PNG signature's first byte, 0x89, comes out as 137.
    text += std::to_string(static_cast<unsigned char>(png[i])) + ",";
  }
  return text + "\n};\n";
}

std::string Source(const SourceLayout& layout, const std::vector<Picture>& pictures) {
  std::string text = layout.prologue + "\n";
  std::string table = "extern const AfxBitmapResource " + layout.table + "[] = {\n";
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Picture& picture = pictures[i];
    const std::string variable = "kPicture" + std::to_string(i);
    text += PngArray(variable, picture.image);
    // The name goes between the quotes unescaped, so it must hold no quote or backslash.
    const std::string name = picture.name.empty() ? "nullptr" : "\"" + picture.name + "\"";
    table += "    {" + std::to_string(picture.id) + ", " + name + ", " + variable + ", sizeof " + variable + "},\n";
  }
  table +=
      "};\nextern const size_t " + layout.count + " = sizeof " + layout.table + " / sizeof " + layout.table + "[0];\n";
  // Only the table moves into the namespace; the static arrays stay outside, where the table's
  // unqualified names still find them.
  if (!layout.nameSpace.empty()) {
    table = "namespace " + layout.nameSpace + " {\n\n" + table + "\n}  // namespace " + layout.nameSpace + "\n";
  }
  return text + "\n" + table;
}

}  // namespace

int RunGenerator(int argc, char** argv, bool withFonts, const SourceLayout& layout,
                 const std::function<std::vector<Picture>()>& draw) {
  const int arguments = withFonts ? 3 : 2;
  if (argc != arguments) {
    std::fprintf(stderr, withFonts ? "usage: %s FONTS_CONF OUTPUT.cpp\n" : "usage: %s OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  // Both variables must be set before the application object exists, since the platform is chosen
  // while it is constructed.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (withFonts) setenv("FONTCONFIG_FILE", argv[1], 1);
  QGuiApplication app(argc, argv);
  QFile out(argv[arguments - 1]);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  // Drawing happens while the application object is alive, which painting text on images needs.
  const std::string text = Source(layout, draw());
  return out.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) ? 0 : 1;
}

void DrawPin(QPainter& p, QPointF tip, double radius, const PinStyle& style) {
  QPainterPath pin;
  // y grows downwards, so lifting subtracts: with the tip at 100, a radius of 10 and a lift of 2
  // the centre is at 80.
  const QPointF centre(tip.x(), tip.y() - radius * style.lift);
  pin.moveTo(tip);
  // arcTo first draws a straight line from the tip to the arc's start; closing the path draws the
  // other side.
  pin.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), kArcStart, kArcSweep);
  pin.closeSubpath();
  p.setPen(QPen(kNavy, style.outline));
  p.setBrush(kOrange);
  p.drawPath(pin);
  // The outline's pen is still set from the pin, so a plain dot has to clear it.
  if (!style.outlinedDot) p.setPen(Qt::NoPen);
  p.setBrush(kWhite);
  p.drawEllipse(centre, radius / kDotParts, radius / kDotParts);
}

}  // namespace art
