// The compass of the GPS information view: marks every 45 degrees and the letters N, E,
// S, W turned so that the course is up, the course in the centre and a red pointer to the
// target. Painted off screen, then copied to the window.
#pragma once

#include "ui/afxwin.h"

class CCompassDial : public CWnd {
 public:
  static constexpr LPCTSTR kClassName = u"SimpleCompass";
  // No course to show: the dial stays north up without a course text.
  static constexpr int kNoCourse = -1;

  CCompassDial();

  // Stores the values and repaints at once; returns the previous course.
  int SetValues(int course, int bearing, BOOL hasTarget);
  int Course() const { return course_; }
  int Bearing() const { return bearing_; }
  BOOL HasTarget() const { return hasTarget_; }

 protected:
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void Paint(CDC* dc);
  void DrawFace(CDC* dc, CPoint centre, int radius);
  void DrawPointer(CDC* dc, CPoint centre, int radius);
  int Rotation() const { return course_ == kNoCourse ? 0 : course_; }

  int course_ = 0;
  int bearing_ = 0;
  BOOL hasTarget_ = FALSE;
  CFont font_;
  CBrush faceBrush_;
  CPen rimPen_;
  CPen pointerPen_;
  CBrush pointerBrush_;
  CPen markPen_;
  CBrush windowBrush_;
};
