// Draws the program's pictures and writes them as PNG data in a C++ source file. One
// palette, one line weight, exact sizes; run at build time with the program's fonts.
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "art_source.h"

namespace {

// The palette.
using art::kLine;
using art::kNavy;
using art::kOrange;
using art::kWhite;
const QColor kSky(0xdc, 0xe8, 0xf5);
const QColor kRoad(0x8a, 0x9b, 0xb0);
const QColor kBlack(0x00, 0x00, 0x00);
const QColor kShieldRed(0xc8, 0x2a, 0x2a);
const QColor kStateGreen(0x2e, 0x7d, 0x32);
const QColor kStateGreenEdge(0x1b, 0x4d, 0x1f);
const QColor kGreyPlate(0xb4, 0xbd, 0xc9);  // keys that cannot be pressed

constexpr int kFaceWidth = 69;
constexpr int kFaceHeight = 31;

using art::Picture;

QFont Font(int pixels, bool bold) {
  QFont f("Tahoma");
  f.setPixelSize(pixels);
  f.setBold(bold);
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

QImage Blank(int w, int h, const QColor& fill) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(fill);
  return image;
}

// The program's map pin: outlined in the line weight, the dot too.
constexpr art::PinStyle kPin{2.2, kLine, true};

// The start picture: a road winding to a pin, the product name and its line. The map view
// writes its two lines of white 32-pixel text over the top, so the top is a dark band they
// stay legible on. The picture also shows in views shorter than the screen, so nothing
// marks its bottom edge.
constexpr int kStartTextBand = 80;

QImage StartPicture(int w, int h) {
  const bool landscape = w > h;
  QImage image = Blank(w, h, kSky);
  QPainter p(&image);
  p.fillRect(QRect(0, 0, w, kStartTextBand), kNavy);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF tip = landscape ? QPointF(w * 0.8, h * 0.66) : QPointF(w * 0.62, h * 0.74);
  QPainterPath road;
  road.moveTo(w * 0.15, h);
  road.cubicTo(w * 0.2, h * 0.8, tip.x() + w * 0.18, h * 0.85, tip.x(), tip.y());
  p.setPen(QPen(kRoad, std::min(w, h) / 10.0, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(road);
  p.setPen(QPen(kWhite, kLine, Qt::DashLine, Qt::FlatCap));
  p.drawPath(road);
  art::DrawPin(p, tip, std::min(w, h) / 14.0, kPin);
  p.setPen(kNavy);
  const int nameTop = kStartTextBand + h / 40, nameHeight = std::min(w, h) / 4;
  p.setFont(Font(std::min(w, h) / 6, true));
  p.drawText(QRect(0, nameTop, w, nameHeight), Qt::AlignCenter, "Kavio");
  p.setFont(Font(12, false));
  p.drawText(QRect(0, nameTop + nameHeight, w, 16), Qt::AlignCenter, "Road navigation");
  return image;
}

// The message box's background, large enough for every screen size: the light colour
// around the text and behind the buttons.
QImage MessageBack() {
  constexpr int kSide = 320;
  return Blank(kSide, kSide, kSky);
}

// --- The list dialogs: the pick list's soft keys and background, the check list's ticks.

constexpr int kSoftKeyWidth = 89;
constexpr int kSoftKeyHeight = 29;
// The pick list's middle key spans what the outer two leave: 58 pixels on the narrow
// screen, 138 on the wide one.
constexpr int kNarrowMiddleWidth = 58;
constexpr int kWideMiddleWidth = 138;
constexpr int kTickSide = 16;

// A soft key's plate: a rounded rectangle filling the key, in the button faces' style.
QImage SoftKeyPlate(int w, const QColor& rim, const QColor& fill) {
  QImage image = Blank(w, kSoftKeyHeight, kSky);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(rim, kLine));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(1, 1, w - 2, kSoftKeyHeight - 2), 6, 6);
  return image;
}

// The white label centred on a key's plate.
QImage LabelledKey(QImage image, const QString& label) {
  QPainter p(&image);
  p.setPen(kWhite);
  p.setFont(Font(13, true));
  p.drawText(image.rect(), Qt::AlignCenter, label);
  return image;
}

// A soft key of the given size with its label; the focus face is orange.
QImage SoftKeyFace(const QString& label, int w, bool focus) {
  return LabelledKey(SoftKeyPlate(w, kNavy, focus ? kOrange : kNavy), label);
}

// A soft key that cannot be pressed: the plate and label in grey.
QImage DisabledSoftKey(const QString& label, int w) { return LabelledKey(SoftKeyPlate(w, kRoad, kGreyPlate), label); }

// The forward soft key: a white arrow pointing right in place of a label.
QImage ForwardKeyFace(bool focus, bool disabled) {
  QImage image = SoftKeyPlate(kSoftKeyWidth, disabled ? kRoad : kNavy, disabled ? kGreyPlate : focus ? kOrange : kNavy);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double cx = kSoftKeyWidth / 2.0, cy = kSoftKeyHeight / 2.0;
  const double tail = cx - 14, neck = cx + 3, tip = cx + 14, shaft = 3.5, head = 9;
  const QPointF arrow[] = {{tail, cy - shaft}, {neck, cy - shaft}, {neck, cy - head}, {tip, cy},
                           {neck, cy + head},  {neck, cy + shaft}, {tail, cy + shaft}};
  p.setPen(Qt::NoPen);
  p.setBrush(kWhite);
  p.drawPolygon(arrow, 7);
  return image;
}

// A tick box of 16 x 16 on a transparent ground: the box filled, and a tick when wanted.
QImage TickBox(const QColor& fill, const QColor& rim, const QColor* tick) {
  QImage image(kTickSide, kTickSide, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(rim, kLine));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(1.5, 1.5, kTickSide - 3, kTickSide - 3), 2, 2);
  if (tick) {
    p.setPen(QPen(*tick, kLine + 0.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF stroke[] = {{4, 8.5}, {7, 11.5}, {12, 4.5}};
    p.drawPolyline(stroke, 3);
  }
  return image;
}

// The list and keypad dialogs' background, stretched over the client area: the light colour
// under a navy band at the top, behind the white title that keypad dialogs paint in portrait
// (the lists cover the band with their rows).
QImage PickBack() {
  constexpr int kSide = 320;
  constexpr int kBand = 40;
  QImage image = Blank(kSide, kSide, kSky);
  QPainter(&image).fillRect(0, 0, kSide, kBand, kNavy);
  return image;
}

std::vector<Picture> ListDialogPictures() {
  const QColor kGrey(0xc8, 0xcf, 0xd8);
  std::vector<Picture> pictures{
      {258, "PickBack", PickBack()},
      {0, "MB80U", SoftKeyFace("Back", kSoftKeyWidth, false)},
      {0, "MB80F", SoftKeyFace("Back", kSoftKeyWidth, true)},
      {0, "MB80X", DisabledSoftKey("Back", kSoftKeyWidth)},
      {0, "MB90U", ForwardKeyFace(false, false)},
      {0, "MB90F", ForwardKeyFace(true, false)},
      // Grey where it cannot be pressed: the touch menu's find pages after the first.
      {0, "MB90X", ForwardKeyFace(false, true)},
      {0, "MBMAPU", SoftKeyFace("Map", kWideMiddleWidth, false)},
      {0, "MBMAPF", SoftKeyFace("Map", kWideMiddleWidth, true)},
      {1016, "", SoftKeyFace("Map", kNarrowMiddleWidth, false)},
      {1017, "", SoftKeyFace("Map", kNarrowMiddleWidth, true)},
      // The save key of "Set as:".
      {1020, "", SoftKeyFace("Save", kSoftKeyWidth, false)},
      {1021, "", SoftKeyFace("Save", kSoftKeyWidth, true)},
      {262, "", TickBox(kWhite, kNavy, &kOrange)},
      {263, "", TickBox(kWhite, kNavy, nullptr)},
      {264, "", TickBox(kGrey, kRoad, nullptr)},
  };
  // Mode 1 lists friends with their marks 265-269, drawn with the map overlays.
  return pictures;
}

// --- End of the list dialogs.

// --- Start-up and frame-command dialogs: the warning's background and its button, the
// touch menu's background and its full-menu key.

// A warning sign: an orange triangle with a navy rim and exclamation mark.
void DrawWarningSign(QPainter& p, QRectF box) {
  const QPointF corners[] = {{box.center().x(), box.top()}, box.bottomRight(), box.bottomLeft()};
  p.setPen(QPen(kNavy, kLine, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(kOrange);
  p.drawPolygon(corners, 3);
  p.setPen(QPen(kNavy, kLine + 1, Qt::SolidLine, Qt::RoundCap));
  const double x = box.center().x();
  p.drawLine(QPointF(x, box.top() + box.height() * 0.35), QPointF(x, box.top() + box.height() * 0.68));
  p.drawPoint(QPointF(x, box.top() + box.height() * 0.84));
}

// The warning's background, large enough for every screen: the light colour under a navy
// heading band of 34 pixels with the sign and the heading at its left end, so that the
// narrow screen shows all of it.
QImage WarningBack() {
  constexpr int kSide = 320;
  constexpr int kBand = 28;
  QImage image = Blank(kSide, kSide, kSky);
  QPainter p(&image);
  p.fillRect(0, 0, kSide, kBand, kNavy);
  p.fillRect(0, kBand, kSide, kLine, kOrange);
  p.setRenderHint(QPainter::Antialiasing);
  DrawWarningSign(p, QRectF(8, 4, 22, 20));
  p.setPen(kWhite);
  p.setFont(Font(15, true));
  p.drawText(QRect(38, 0, kSide - 38, kBand), Qt::AlignVCenter | Qt::AlignLeft, "Warning");
  return image;
}

QImage Face(const QString& label, bool focus);

std::vector<Picture> StartupPictures() {
  constexpr int kMenuKeyWidth = 89;
  return {
      {0, "WarningBack", WarningBack()},
      // The touch menu: its plain background, and the key that opens the full menu.
      {0, "MenuBack", Blank(320, 320, kSky)},
      {1018, "", SoftKeyFace("Menu", kMenuKeyWidth, false)},
      {1019, "", SoftKeyFace("Menu", kMenuKeyWidth, true)},
      // The Options list's key that changes the highlighted row.
      {1022, "", SoftKeyFace("Change", kMenuKeyWidth, false)},
      {1023, "", SoftKeyFace("Change", kMenuKeyWidth, true)},
      {0, "AGREEU", Face("I Agree", false)},
      {0, "AGREEF", Face("I Agree", true)},
  };
}

// --- End of the start-up and frame-command dialogs.

// A button face: a rounded plate with its label; the focus face is orange.
QImage Face(const QString& label, bool focus) {
  QImage image = Blank(kFaceWidth, kFaceHeight, kSky);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kNavy, kLine));
  p.setBrush(focus ? kOrange : kNavy);
  p.drawRoundedRect(QRectF(1, 1, kFaceWidth - 2, kFaceHeight - 2), 6, 6);
  p.setPen(kWhite);
  p.setFont(Font(13, true));
  p.drawText(QRect(0, 0, kFaceWidth, kFaceHeight), Qt::AlignCenter, label);
  return image;
}

// --- Map icons: drawn over the map, so their background is transparent.

const QColor kRed(0xe0, 0x20, 0x20);
const QColor kGreen(0x2c, 0xa0, 0x3c);
const QColor kGrey(0x90, 0x90, 0x90);
constexpr int kIconSmall = 16;
constexpr int kIconStop = 32;
constexpr int kIconCrosshair = 36;

QImage Clear(int side) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

// Route shields: icons of 32 x 32. The program writes the route number on the plain
// middle in its default font (white on 147 and 149, black on 148).
constexpr int kIconSide = 32;

QImage IconBase() { return Clear(kIconSide); }

// A shield: a top with two shallow bumps, straight sides down past the middle (room for
// three digits), then curves that meet in a point.
QPainterPath ShieldOutline() {
  QPainterPath path;
  path.moveTo(1, 4);
  path.quadTo(8.5, 0.5, 16, 4);
  path.quadTo(23.5, 0.5, 31, 4);
  path.lineTo(31, 18);
  path.cubicTo(31, 25, 22, 28, 16, 31);
  path.cubicTo(10, 28, 1, 25, 1, 18);
  path.closeSubpath();
  return path;
}

// Interstate: the navy shield with its red crown band.
QImage InterstateShield() {
  QImage image = IconBase();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shield = ShieldOutline();
  p.fillPath(shield, kNavy);
  p.setClipPath(shield);
  p.fillRect(QRectF(0, 0, kIconSide, 9), kShieldRed);
  p.setClipping(false);
  p.setPen(QPen(kWhite, kLine));
  p.drawLine(QPointF(2, 9), QPointF(30, 9));
  p.drawPath(shield);
  return image;
}

// US route: the white shield outlined in black.
QImage UsRouteShield() {
  QImage image = IconBase();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kBlack, kLine));
  p.setBrush(kWhite);
  p.drawPath(ShieldOutline());
  return image;
}

// State route: a green plate over the icon's whole width, outlined in a darker green. Its
// text holds the prefix too ("SR-58"), which in the default font takes the whole width, so
// the outline must not be white: the text's outer strokes lie on it.
QImage StateRouteShield() {
  QImage image = IconBase();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kStateGreenEdge, 1));
  p.setBrush(kStateGreen);
  p.drawRoundedRect(QRectF(0.5, 7.5, kIconSide - 1, kIconSide - 15), 4, 4);
  return image;
}

// A small round token in a colour, outlined in navy: the target pointer and the trip point.
QImage Dot(const QColor& fill, double radius) {
  QImage image = Clear(kIconSmall);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kNavy, kLine));
  p.setBrush(fill);
  p.drawEllipse(QPointF(8, 8), radius, radius);
  return image;
}

// The GPS state: a receiver with 0 to 4 signal bars; state 0 (off) is grey and crossed.
QImage GpsState(int state) {
  QImage image = Clear(kIconSmall);
  QPainter p(&image);
  const QColor body = state == 0 ? kGrey : state == 1 ? kOrange : kGreen;
  p.setPen(QPen(kNavy, 1));
  p.setBrush(body);
  p.drawRect(1, 6, 5, 9);
  for (int bar = 0; bar < 4; ++bar) {
    const int h = 3 + bar * 3;
    p.setBrush(bar < state - 1 ? body : kWhite);
    p.drawRect(7 + bar * 2, 15 - h, 1, h);
  }
  if (state == 0) {
    p.setPen(QPen(kRed, kLine));
    p.drawLine(1, 1, 14, 14);
  }
  return image;
}

// A flag on a pole: the origin green, the destination chequered.
QImage Flag(bool chequered) {
  QImage image = Clear(kIconSmall);
  QPainter p(&image);
  p.setPen(QPen(kNavy, kLine));
  p.drawLine(3, 1, 3, 15);
  const QRect cloth(4, 1, 11, 8);
  p.fillRect(cloth, chequered ? kWhite : kGreen);
  if (chequered)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        if ((x + y) % 2 == 0) p.fillRect(cloth.left() + x * 2, cloth.top() + y * 2, 2, 2, Qt::black);
  p.setPen(QPen(kNavy, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(cloth.adjusted(0, 0, -1, -1));
  return image;
}

// The corner compass: a north needle in a ring.
QImage Compass() {
  QImage image = Clear(kIconSmall);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kNavy, 1));
  p.setBrush(kWhite);
  p.drawEllipse(QPointF(8, 8), 7.5, 7.5);
  p.setBrush(kRed);
  p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(11, 8), QPointF(5, 8)}));
  p.setBrush(kNavy);
  p.drawPolygon(QPolygonF({QPointF(8, 14.5), QPointF(11, 8), QPointF(5, 8)}));
  return image;
}

// A friend: a head and shoulders in the friend's colour.
QImage Friend(const QColor& colour) {
  QImage image = Clear(kIconSmall);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kNavy, 1));
  p.setBrush(colour);
  p.drawEllipse(QPointF(8, 5), 3.5, 3.5);
  p.drawChord(QRectF(2, 9, 12, 12), 0, 180 * 16);
  return image;
}

// A route stop: a white plate with an orange rim that carries its number.
QImage StopMark() {
  QImage image = Clear(kIconStop);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kOrange, 3));
  p.setBrush(kWhite);
  p.drawEllipse(QPointF(16, 16), 12, 12);
  return image;
}

// The crosshair under the GPS arrow and at the centre of a panned map: a ring with ticks.
QImage Crosshair() {
  QImage image = Clear(kIconCrosshair);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kNavy, kLine));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(18, 18), 12, 12);
  for (const QLineF& tick :
       {QLineF(18, 2, 18, 8), QLineF(18, 28, 18, 34), QLineF(2, 18, 8, 18), QLineF(28, 18, 34, 18)})
    p.drawLine(tick);
  return image;
}

// Live traffic's speed mark: a small disc in the speed class's colour, from red (stopped)
// to green (flowing), outlined in navy so that it stands out on any road colour.
QImage TrafficSpeed(const QColor& fill) {
  QImage image = Clear(kIconSmall);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kNavy, 1));
  p.setBrush(fill);
  p.drawEllipse(QPointF(8, 8), 4.5, 4.5);
  return image;
}

// A traffic incident: a warning triangle with an exclamation mark.
QImage TrafficIncident() {
  QImage image = Clear(kIconSmall);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kNavy, 1));
  p.setBrush(kOrange);
  p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(15, 14.5), QPointF(1, 14.5)}));
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(7, 5, 2, 5, kNavy);
  p.fillRect(7, 11, 2, 2, kNavy);
  return image;
}

// A traffic camera: a navy body with a white lens and a small viewfinder.
QImage TrafficCamera() {
  QImage image = Clear(kIconSmall);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kNavy, 1));
  p.setBrush(kNavy);
  p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 2, 2);
  p.drawRect(QRectF(4.5, 2.5, 4, 2));
  p.setBrush(kWhite);
  p.drawEllipse(QPointF(8, 9), 3, 3);
  return image;
}

void AddTrafficIcons(std::vector<Picture>& all) {
  const QColor kYellow(0xf2, 0xd0, 0x24);
  all.push_back({222, "", TrafficSpeed(kRed)});
  all.push_back({223, "", TrafficSpeed(kGreen)});
  all.push_back({224, "", TrafficSpeed(kOrange)});
  all.push_back({225, "", TrafficSpeed(kYellow)});
  all.push_back({226, "", TrafficIncident()});
  all.push_back({227, "", TrafficCamera()});
}

// --- Points of interest: one mark per category, a rounded plate in the category's colour
// with a white glyph, the same size and outline as the traffic marks.

struct PoiMark {
  int id;
  const char* glyph;
  QColor fill;
};

QImage PoiIcon(const PoiMark& mark) {
  QImage image = Clear(kIconSmall);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kNavy, 1));
  p.setBrush(mark.fill);
  p.drawRoundedRect(QRectF(0.5, 0.5, kIconSmall - 1, kIconSmall - 1), 3, 3);
  p.setPen(kWhite);
  p.setFont(Font(11, true));
  p.drawText(QRect(0, 0, kIconSmall, kIconSmall), Qt::AlignCenter, QString::fromUtf8(mark.glyph));
  return image;
}

void AddPoiIcons(std::vector<Picture>& all) {
  const QColor kPurple(0x80, 0x40, 0xc0);
  const QColor kTeal(0x1f, 0x8a, 0x8a);
  const QColor kBrown(0x8a, 0x5a, 0x2b);
  // Codes in the order of the category list's icon table; 316 belongs to no code.
  const PoiMark marks[] = {
      {300, "*", kNavy}, {301, "$", kGreen},  {302, "F", kRed},       {303, "H", kPurple}, {304, "R", kOrange},
      {305, "M", kTeal}, {306, "+", kRed},    {307, "+", kShieldRed}, {308, "B", kBrown},  {309, "T", kOrange},
      {310, "G", kNavy}, {311, "G", kTeal},   {312, "A", kPurple},    {313, "A", kGreen},  {314, "S", kBrown},
      {315, "P", kNavy}, {316, "?", kGrey},   {317, "S", kGreen},     {318, "E", kBrown},  {319, "C", kPurple},
      {320, "K", kTeal}, {321, "V", kOrange}, {322, "S", kShieldRed}, {363, "i", kGrey},
  };
  for (const PoiMark& mark : marks) all.push_back({mark.id, "", PoiIcon(mark)});
}

void AddOverlayIcons(std::vector<Picture>& all) {
  AddTrafficIcons(all);
  AddPoiIcons(all);
  all.push_back({152, "", Dot(kRed, 4)});
  for (int state = 0; state <= 5; ++state) all.push_back({160 + state, "", GpsState(state)});
  all.push_back({204, "", Dot(kOrange, 6)});
  all.push_back({205, "", Dot(kNavy, 3)});
  all.push_back({217, "", Flag(true)});
  all.push_back({218, "", Flag(false)});
  all.push_back({219, "", Compass()});
  const QColor friends[] = {kRed, kGreen, kOrange, QColor(0x80, 0x40, 0xc0), kGrey};
  for (int i = 0; i < 5; ++i) all.push_back({265 + i, "", Friend(friends[i])});
  all.push_back({270, "", StopMark()});
  all.push_back({600, "", Crosshair()});
}

// --- Map view: its on-screen buttons and the bird view's sky and horizon.

constexpr int kTopButtonWidth = 39, kTopButtonHeight = 31;
constexpr int kBottomButtonWidth = 58, kBottomButtonHeight = 44;
constexpr int kSkyWidth = 240, kSkyHeight = 48, kHorizonSide = 48;

// Starts painting `image` as a button of w x h: a navy face with a white rim.
void ButtonBase(int w, int h, QPainter& p, QImage& image) {
  image = QImage(w, h, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  p.begin(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(kWhite, kLine));
  p.setBrush(kNavy);
  p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 6, 6);
}

// The position button: a target ring, orange while the map is moved away, green while it
// follows the position.
QImage PositionButton(const QColor& ring) {
  QImage image;
  QPainter p;
  ButtonBase(kTopButtonWidth, kTopButtonHeight, p, image);
  p.setPen(QPen(ring, kLine + 1));
  p.setBrush(Qt::NoBrush);
  const QPointF c(kTopButtonWidth / 2.0, kTopButtonHeight / 2.0);
  p.drawEllipse(c, 8, 8);
  p.setBrush(ring);
  p.drawEllipse(c, 2, 2);
  p.end();
  return image;
}

// A button that names its command in white, centred in `area` of the face.
QImage LabelButton(int w, int h, const QString& label, int pixels, const QRect& area) {
  QImage image;
  QPainter p;
  ButtonBase(w, h, p, image);
  p.setPen(kWhite);
  p.setFont(Font(pixels, true));
  p.drawText(area, Qt::AlignCenter, label);
  p.end();
  return image;
}

QImage LabelButton(int w, int h, const QString& label, int pixels) {
  return LabelButton(w, h, label, pixels, QRect(0, 0, w, h));
}

// The GPS on/off button while the map follows the position: the GPS state icon covers its
// upper part (at 12, 3 of the face), the word goes under it.
constexpr int kGpsWordTop = 19, kGpsWordHeight = 9, kGpsWordPixels = 9;

QImage GpsButton() {
  return LabelButton(kTopButtonWidth, kTopButtonHeight, "GPS", kGpsWordPixels,
                     QRect(0, kGpsWordTop, kTopButtonWidth, kGpsWordHeight));
}

QImage Sky(const QColor& top, const QColor& bottom) {
  QImage image = Blank(kSkyWidth, kSkyHeight, top);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, kSkyHeight);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(image.rect(), g);
  return image;
}

// Mixed into the map by exclusive or: black leaves the map as it is, the grey at the top
// hazes the rows just under the horizon.
QImage HorizonBand() {
  QImage image = Blank(kHorizonSide, kHorizonSide, kBlack);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, kHorizonSide);
  g.setColorAt(0, QColor(0x40, 0x40, 0x40));
  g.setColorAt(1, kBlack);
  p.fillRect(image.rect(), g);
  return image;
}

void AddMapViewPictures(std::vector<Picture>& all) {
  all.push_back({132, "", Sky(QColor(0x6a, 0x9f, 0xd8), kSky)});
  all.push_back({133, "", Sky(QColor(0x0c, 0x16, 0x30), kNavy)});
  all.push_back({134, "", HorizonBand()});
  // Each face names what a tap on it does: follow the position again (the target), GPS on
  // or off, back to the flat map, the touch menu, Save a Place.
  all.push_back({1320, "", PositionButton(kOrange)});
  all.push_back({1322, "", GpsButton()});
  all.push_back({1326, "", LabelButton(kTopButtonWidth, kTopButtonHeight, "2D", 13)});
  all.push_back({1321, "", LabelButton(kBottomButtonWidth, kBottomButtonHeight, "Menu", 13)});
  all.push_back({1324, "", LabelButton(kBottomButtonWidth, kBottomButtonHeight, "Save\nPlace", 13)});
}

// --- End of the map view's pictures.

// --- Guidance: the strip's turn and unit icons (32 x 32) and the text directions' line
// icons (16 x 16). Each manoeuvre has its own shape; kilometre icons are drawn in green.

enum class Turn { Straight, Left, Right, SlightLeft, SlightRight, UTurnLeft, UTurnRight, Roundabout };

// An arrow head at `tip` pointing along `degrees` (0 up, clockwise).
void ArrowTip(QPainter& p, QPointF tip, double degrees, double size, const QColor& colour) {
  const double a = qDegreesToRadians(degrees);
  const QPointF along(std::sin(a), -std::cos(a)), across(std::cos(a), std::sin(a));
  const QPointF base = tip - along * size;
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(QPolygonF({tip, base + across * size * 0.7, base - across * size * 0.7}));
}

QImage TurnArrow(int side, Turn turn, const QColor& colour) {
  QImage image = Clear(side);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = side, w = std::max(2.0, s / 7), head = s / 4.5;
  QPen pen(colour, w, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // A turn's stem stands to the other side so that the arrow stays on the icon.
  const double lean = turn == Turn::Left          ? 0.14
                      : turn == Turn::Right       ? -0.14
                      : turn == Turn::SlightLeft  ? 0.08
                      : turn == Turn::SlightRight ? -0.08
                                                  : 0;
  const QPointF bottom(s * (0.5 + lean), s - 1), pivot(s * (0.5 + lean), s * 0.55);
  if (turn == Turn::UTurnLeft || turn == Turn::UTurnRight) {
    const double dir = turn == Turn::UTurnLeft ? -1 : 1;
    const QPointF start(s / 2 - dir * s * 0.18, s - 1);
    const double r = s * 0.18, top = s * 0.3;
    QPainterPath path(start);
    path.lineTo(start.x(), top + r);
    path.arcTo(QRectF(std::min(start.x(), start.x() + dir * 2 * r), top, 2 * r, 2 * r), 180 * (dir < 0 ? 0 : 1),
               dir < 0 ? 180 : -180);
    path.lineTo(start.x() + dir * 2 * r, s * 0.62);
    p.drawPath(path);
    ArrowTip(p, QPointF(start.x() + dir * 2 * r, s * 0.62 + head), 180, head, colour);
    return image;
  }
  if (turn == Turn::Roundabout) {
    // The ring, entered from below and left to the right.
    const QPointF centre(s * 0.42, s * 0.5);
    const double r = s * 0.2;
    p.drawLine(bottom - QPointF(s * 0.08, 0), centre + QPointF(0, r));
    p.drawEllipse(centre, r, r);
    const QPointF from = centre + QPointF(r, 0), to(s - 1 - head, centre.y());
    p.drawLine(from, to);
    ArrowTip(p, QPointF(s - 1, centre.y()), 90, head, colour);
    return image;
  }
  double degrees = 0;
  switch (turn) {
    case Turn::Left: degrees = -90; break;
    case Turn::Right: degrees = 90; break;
    case Turn::SlightLeft: degrees = -45; break;
    case Turn::SlightRight: degrees = 45; break;
    default: break;
  }
  const double a = qDegreesToRadians(degrees), reach = turn == Turn::Straight ? s * 0.3 : s * 0.22;
  const QPointF end = pivot + QPointF(std::sin(a), -std::cos(a)) * reach;
  QPainterPath path(bottom);
  path.lineTo(pivot);
  path.lineTo(end);
  p.drawPath(path);
  ArrowTip(p, end + QPointF(std::sin(a), -std::cos(a)) * head, degrees, head, colour);
  return image;
}

// The strip's unit icon: the unit's letters on a plate.
QImage UnitPlate(const QString& unit, const QColor& colour) {
  QImage image = Clear(32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kNavy, kLine));
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(2, 6, 28, 20), 5, 5);
  p.setPen(kWhite);
  p.setFont(Font(13, true));
  p.drawText(QRect(2, 6, 28, 20), Qt::AlignCenter, unit);
  return image;
}

// The summary line: a sheet with lines of text.
QImage SummarySheet() {
  QImage image = Clear(kIconSmall);
  QPainter p(&image);
  p.setPen(QPen(kNavy, 1));
  p.setBrush(kWhite);
  p.drawRect(2, 1, 11, 14);
  for (int y = 4; y <= 12; y += 3) p.drawLine(4, y, 11, y);
  return image;
}

// The stop of a multi-stop route: a red octagon.
QImage StopSign(int side) {
  QImage image = Clear(side);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPolygonF octagon;
  for (int i = 0; i < 8; ++i) {
    const double a = qDegreesToRadians(22.5 + 45.0 * i);
    octagon << QPointF(side / 2.0 + std::cos(a) * side * 0.45, side / 2.0 + std::sin(a) * side * 0.45);
  }
  p.setPen(QPen(kWhite, 1));
  p.setBrush(kRed);
  p.drawPolygon(octagon);
  return image;
}

void AddGuidancePictures(std::vector<Picture>& all) {
  const struct {
    int miles, kilometres, line;
    Turn turn;
  } arrows[] = {
      {211, 232, 1302, Turn::Left},       {212, 233, 1303, Turn::Right},       {213, 231, 1301, Turn::Straight},
      {214, 234, 1304, Turn::SlightLeft}, {215, 235, 1305, Turn::SlightRight}, {216, 236, 1306, Turn::UTurnLeft},
      {500, 501, 502, Turn::UTurnRight},  {400, 401, 402, Turn::Roundabout},
  };
  for (const auto& a : arrows) {
    all.push_back({a.miles, "", TurnArrow(32, a.turn, kNavy)});
    all.push_back({a.kilometres, "", TurnArrow(32, a.turn, kStateGreen)});
    all.push_back({a.line, "", TurnArrow(kIconSmall, a.turn, kNavy)});
  }
  all.push_back({151, "", UnitPlate("mi", kNavy)});
  all.push_back({230, "", UnitPlate("km", kStateGreen)});
  all.push_back({246, "", SummarySheet()});
  all.push_back({1300, "", Flag(false)});
  all.push_back({1307, "", StopSign(kIconSmall)});
  all.push_back({1308, "", Flag(true)});
}

// --- The multiple-stop dialog's keys: arrows that move a stop, the ways of driving the
// stops, and delete. The move keys also have a greyed face for the list's ends.

constexpr int kStopKeyWidth = 46;

// A key with an arrow pointing up or down in place of a label.
QImage ArrowKeyFace(bool up, bool focus, bool disabled) {
  QImage image = Blank(kStopKeyWidth, kSoftKeyHeight, kSky);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(disabled ? kRoad : kNavy, kLine));
  p.setBrush(disabled ? kGreyPlate : focus ? kOrange : kNavy);
  p.drawRoundedRect(QRectF(1, 1, kStopKeyWidth - 2, kSoftKeyHeight - 2), 6, 6);
  const double cx = kStopKeyWidth / 2.0, top = 8, bottom = kSoftKeyHeight - 8, half = 8;
  const QPointF arrow[] = {{cx, up ? top : bottom}, {cx + half, up ? bottom : top}, {cx - half, up ? bottom : top}};
  p.setPen(Qt::NoPen);
  p.setBrush(kWhite);
  p.drawPolygon(arrow, 3);
  return image;
}

void AddMultiStopPictures(std::vector<Picture>& all) {
  const struct {
    const char* caption;
    bool up;
  } arrows[] = {{"MBUP", true}, {"MBDN", false}};
  for (const auto& a : arrows) {
    all.push_back({0, std::string(a.caption) + "U", ArrowKeyFace(a.up, false, false)});
    all.push_back({0, std::string(a.caption) + "F", ArrowKeyFace(a.up, true, false)});
    all.push_back({0, std::string(a.caption) + "X", ArrowKeyFace(a.up, false, true)});
  }
  const struct {
    const char* caption;
    const char* label;
    int width;
  } keys[] = {{"MBSS", "Leg", kStopKeyWidth},
              {"MBOP", "Sort", kStopKeyWidth},
              {"MBDD", "All", kStopKeyWidth},
              {"MBDEL", "Delete", kSoftKeyWidth}};
  for (const auto& k : keys) {
    all.push_back({0, std::string(k.caption) + "U", SoftKeyFace(k.label, k.width, false)});
    all.push_back({0, std::string(k.caption) + "F", SoftKeyFace(k.label, k.width, true)});
  }
}

// --- End of the multiple-stop dialog.

std::vector<Picture> AllPictures() {
  std::vector<Picture> all{
      {140, "", StartPicture(240, 320)}, {141, "", StartPicture(320, 240)}, {1530, "MessageBack", MessageBack()},
      {876, "", Face("Yes", false)},     {877, "", Face("Yes", true)},      {878, "", Face("No", false)},
      {879, "", Face("No", true)},       {908, "", Face("Go", false)},      {909, "", Face("Go", true)},
      {910, "", Face("Stop", false)},    {911, "", Face("Stop", true)},     {912, "", Face("Call", false)},
      {913, "", Face("Call", true)},     {147, "", InterstateShield()},     {148, "", UsRouteShield()},
      {149, "", StateRouteShield()},
  };
  const struct {
    const char* caption;
    const char* label;
  } faces[] = {{"BB11", "Cancel"}, {"BB12", "OK"},   {"BB13", "All"},
               {"BB14", "Clear"},  {"BB25", "More"}, {"BB26", "Other"}};
  for (const auto& f : faces) {
    all.push_back({0, std::string(f.caption) + "U", Face(f.label, false)});
    all.push_back({0, std::string(f.caption) + "F", Face(f.label, true)});
  }
  for (Picture& p : ListDialogPictures()) all.push_back(std::move(p));
  for (Picture& p : StartupPictures()) all.push_back(std::move(p));
  AddOverlayIcons(all);
  AddMapViewPictures(all);
  AddGuidancePictures(all);
  AddMultiStopPictures(all);
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  const art::SourceLayout layout{
      "// Generated by art_generator: the program's pictures as PNG data.\n#include \"resource.h\"\n", "",
      "kavioBitmaps", "kavioBitmapCount"};
  return art::RunGenerator(argc, argv, true, layout, AllPictures);
}
