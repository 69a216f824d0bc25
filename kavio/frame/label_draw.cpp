// Label text and route shields over the finished map.
#include "label_draw.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "ui/afxgdi.h"
#include "utility.h"

namespace {

// Table order decides between several matches, not the order in the name: "CA-1 AZ-2" gives
// "AZ-2", since AZ is tried before CA.
constexpr const char* kStatePrefixes[] = {
    "AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "DC", "FL", "GA", "HI", "ID", "IL", "IN", "IA", "KS",  "KY",
    "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND",  "OH",
    "OK", "OR", "PA", "RI", "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY", "SR", "Hwy",
};
static_assert(std::size(kStatePrefixes) == 53);

constexpr int kMaxRouteDigits = 9;  // keeps the number inside an int
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Tenths of a degree per radian as the device's code wrote it (1800 / 3.14).
constexpr double kTenthsPerRadian = 573.2484076433121;
constexpr int kHorizontalSnap = 199;  // |angle| up to this draws horizontally
constexpr int kVerticalFrom = 701;    // angles 701..1099 draw straight up
constexpr int kVerticalTo = 1099;
constexpr int kStraightUp = 900;
constexpr int kFullTurn = 3600;
constexpr BYTE kDefaultCharset = 1;
constexpr LONG kThinWeight = 100;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The route number after a prefix that ends at `p`: a separator then digits, or digits
// right away. 0 when there is none.
int RouteNumberAt(const char* p) {
  // One separator at most is skipped, so "--5" yields 0.
  if (*p == '-' || *p == ' ' || *p == '_') {
    ++p;
  } else if (!IsDigit(*p)) {
    return 0;
  }
  int number = 0;
  // Digits after the ninth are ignored: "1234567890" reads as 123456789.
  for (int i = 0; i < kMaxRouteDigits && IsDigit(p[i]); ++i) number = number * 10 + (p[i] - '0');
  return number;
}

// The first occurrence of `prefix` that starts the name or follows a blank, so that a
// prefix inside a word ("HOME" holds "ME") does not count.
const char* FindAtWordStart(const char* name, const char* prefix) {
  // The test for the name's start comes first, so p[-1] is never read before the buffer.
  for (const char* p = std::strstr(name, prefix); p; p = std::strstr(p + 1, prefix))
    if (p == name || p[-1] == ' ') return p;
  return nullptr;
}

// Returns true in every case, so that ShieldFor can return the call directly.
bool NumberShield(int number, UINT icon, COLORREF colour, RouteShield& shield) {
  shield.icon = icon;
  shield.textColour = colour;
  std::snprintf(shield.text, sizeof shield.text, "%d", number);
  return true;
}

bool IsPunctuation(char16_t c) {
  return c < 0x80 &&
         ((c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~'));
}

char16_t ToLower(char16_t c) {
  // 0xD7 is the multiplication sign, which sits among the Latin-1 capitals and has no lower case.
  const bool latinCapital = (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
  return latinCapital ? static_cast<char16_t>(c + 32) : c;
}

// Word-initial capitals: a character keeps its case after a blank or a punctuation mark
// other than an apostrophe, and is lowered elsewhere; the first is left as it is.
CString RoadNameText(const char* name) {
  char16_t wide[sizeof(MapLabel::name)];
  NarrowToWide(name, wide);
  // The test of wide[0] stops an empty name before wide[1], which lies past its terminator, is
  // read.
  for (int i = 1; wide[0] && wide[i]; ++i) {
    const char16_t before = wide[i - 1];
    // "O'HARE RD" becomes "O'hare Rd", while "N.W." keeps both capitals.
    if (before != u' ' && (!IsPunctuation(before) || before == u'\'')) wide[i] = ToLower(wide[i]);
  }
  return CString(wide);
}

LONG FontHeight(bool horizontal, int sizeClass) {
  // Class 4 is the tallest here at 15; higher classes drop to 14, but DrawRoadName sets them in
  // bold.
  if (horizontal) return sizeClass > 4 ? 14 : sizeClass == 4 ? 15 : sizeClass == 3 ? 14 : 13;
  return sizeClass > 2 ? 16 : sizeClass == 2 ? 15 : 14;
}

void DrawRoadName(CDC* dc, const MapLabel& label) {
  // Screen y grows downwards, so dy is negated to get the counterclockwise angle that fonts use:
  // dx 100 and dy -100 give 450, a text rising at 45 degrees.
  int angle =
      static_cast<int>(std::atan2(-static_cast<double>(label.dy), static_cast<double>(label.dx)) * kTenthsPerRadian);
  // This y serves horizontal and falling text; vertical and rising text take the y of corner 3
  // below.
  POINT at{label.corner[0].x, label.corner[1].y};
  if (angle >= -kHorizontalSnap && angle <= kHorizontalSnap) {
    angle = 0;
  } else if (angle >= kVerticalFrom && angle <= kVerticalTo) {
    angle = kStraightUp;
    at.y = label.corner[3].y;
  } else if (angle < 0) {
    // Only upward text snaps to vertical: a segment straight down, near -900, ends near 2700.
    angle += kFullTurn;
  } else {
    at.y = label.corner[3].y;
  }
  const bool horizontal = angle == 0;
  LOGFONT lf{};
  lf.lfHeight = FontHeight(horizontal, label.sizeClass);
  lf.lfWeight = horizontal && label.sizeClass > 4 ? FW_BOLD : kThinWeight;
  // GDI's default graphics mode expects both angles to be equal.
  lf.lfEscapement = lf.lfOrientation = angle;
  lf.lfCharSet = kDefaultCharset;
  const char16_t face[] = u"Tahoma";
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  CFont font;
  font.CreateFontIndirect(&lf);
  CFont* previousFont = dc->SelectObject(&font);
  const int previousMode = dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(label.textColour);
  dc->ExtTextOut(at.x, at.y, ETO_CLIPPED, nullptr, RoadNameText(label.name), nullptr);
  dc->SetBkMode(previousMode);
  // The font has to leave the DC before it is deleted.
  dc->SelectObject(previousFont);
  font.DeleteObject();
}

}  // namespace

void DrawPlacedLabels(CDC* dc) {
  const PlacedLabelTable& table = PlacedLabels();
  CPen pen(PS_SOLID, 1, kBlack);
  CPen* previous = dc->SelectObject(&pen);
  COLORREF colour = kBlack;
  for (int i = 0; i < table.count; ++i) {
    const MapLabel& label = table.labels[i];
    // The pen is rebuilt only when the colour changes, and the old one is first swapped out of the
    // DC, because a selected pen must not be deleted.
    if (label.textColour != colour) {
      colour = label.textColour;
      dc->SelectObject(previous);
      pen.DeleteObject();
      pen.CreatePen(PS_SOLID, 1, colour);
      dc->SelectObject(&pen);
    }
    DrawMapLabel(dc, label);
  }
  dc->SelectObject(previous);
  pen.DeleteObject();
}

// Interstate is tried first, then US, then state, and a kind without a nonzero number falls
// through to the next: "US-30 CA-1" gives the US shield 30. On false the shield is left unwritten.
bool ShieldFor(const MapLabel& label, RouteShield& shield) {
  if (const char* i = std::strchr(label.name, 'I')) {
    if (const int number = RouteNumberAt(i + 1)) return NumberShield(number, kInterstateShieldIcon, kWhite, shield);
  }
  if (const char* us = std::strstr(label.name, "US")) {
    if (const int number = RouteNumberAt(us + 2)) return NumberShield(number, kUsRouteShieldIcon, kBlack, shield);
  }
  if (!MatchStateRouteName(label.name, shield.text, sizeof shield.text)) return false;
  shield.icon = kStateRouteShieldIcon;
  shield.textColour = kWhite;
  return true;
}

// Uses the same half-size offset as DrawShieldIcon, so the two must change together. A start at
// (100, 80) gives the rectangle 84, 64, 116, 96.
CRect ShieldRect(const MapLabel& label) {
  constexpr int half = kShieldIconSize / 2;
  return CRect(label.startX - half, label.startY - half, label.startX + half, label.startY + half);
}

void DrawMapLabel(CDC* dc, const MapLabel& label) {
  // Holds no values until ShieldFor returns true, so it is read only in that branch.
  RouteShield shield;
  if (ShieldFor(label, shield))
    return DrawShieldIcon(dc, label.startX, label.startY, shield.text, shield.icon, shield.textColour);
  DrawRoadName(dc, label);
}

void DrawShieldIcon(CDC* dc, int x, int y, const char* text, UINT iconId, COLORREF textColour) {
  // The icon goes first, as the number is drawn over it.
  if (HICON icon = AfxLoadIcon(iconId)) dc->DrawIcon(x - kShieldIconSize / 2, y - kShieldIconSize / 2, icon);
  dc->SetTextColor(textColour);
  const int previousMode = dc->SetBkMode(TRANSPARENT);
  CString wide;
  NarrowToCString(text, wide);
  // Measured in the font that TextOut then uses; selecting another font in between would put the
  // number off centre.
  const CSize extent = dc->GetTextExtent(wide);
  dc->TextOut(x - extent.cx / 2, y - extent.cy / 2, wide);
  dc->SetBkMode(previousMode);
}

int MatchStateRouteName(const char* name, char* out, size_t outSize) {
  for (const char* prefix : kStatePrefixes) {
    const char* at = FindAtWordStart(name, prefix);
    const size_t length = std::strlen(prefix);
    const int number = at ? RouteNumberAt(at + length) : 0;
    // A prefix without a number does not end the search: "CA BLVD OR-9" passes over CA and gives
    // "OR-9".
    if (number == 0) continue;
    // Two-letter prefixes get a dash whatever the separator in the name was, so "CA 1" and "CA_1"
    // both give "CA-1"; "Hwy 12" gives "Hwy12".
    std::snprintf(out, outSize, length == 2 ? "%s-%d" : "%s%d", prefix, number);
    return 1;
  }
  return 0;
}
