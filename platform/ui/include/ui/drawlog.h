// The draw-call recorder (tests): while a recorder lives, every drawing call of every CDC
// is also logged with what it drew with, so that tests check what was drawn by meaning
// (texts with their fonts, icons by id, lines by pen) rather than by golden pixels.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/afxgdi.h"

namespace ui {

enum class DrawKind { Polyline, Polygon, Text, Icon, Blit };

struct DrawCall {
  DrawKind kind = DrawKind::Polyline;
  // Polyline and polygon: the points. Text and icon: the place (one point).
  std::vector<POINT> points;
  // Polyline and polygon outline: the pen (PS_NULL when none), and the line mix.
  int penStyle = PS_NULL;
  int penWidth = 0;
  COLORREF penColour = 0;
  int rop2 = R2_COPYPEN;
  // Polygon: the brush, when one fills it.
  bool filled = false;
  COLORREF brushColour = 0;
  // Text: the characters, the font as selected, the colour and ExtTextOut's options.
  CString text;
  CString face;
  LONG fontHeight = 0;
  LONG fontWeight = 0;
  LONG escapement = 0;
  COLORREF textColour = 0;
  UINT textOptions = 0;
  // Icon: its resource id.
  UINT iconId = 0;
  // Blit: the destination and the raster operation.
  CRect rect;
  DWORD rop = 0;

  // One line in words, e.g. `Text 10,20 "Main St" Tahoma h14 w700 esc0 colour 000000`.
  std::string Describe() const;
};

class DrawRecorder {
 public:
  DrawRecorder();
  ~DrawRecorder();
  DrawRecorder(const DrawRecorder&) = delete;
  DrawRecorder& operator=(const DrawRecorder&) = delete;

  std::vector<DrawCall> Calls() const;
  std::vector<DrawCall> Of(DrawKind kind) const;
  // The first text drawn with exactly these characters.
  std::optional<DrawCall> FindText(const CString& text) const;
  // Icons drawn with this resource id, in drawing order.
  std::vector<DrawCall> Icons(UINT id) const;
  void Clear();
};

// The layer's side: logs one call when a recorder is installed.
bool RecorderInstalled();
void RecordDrawCall(DrawCall call);

}  // namespace ui
