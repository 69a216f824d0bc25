// The satellite view's two windows: the sky plot, each satellite at its azimuth and
// elevation, and the signal bars, one per channel.
#pragma once

#include "navigation/nmea_parse.h"
#include "ui/afxwin.h"

class CSkyPlotWnd : public CWnd {
 public:
  static constexpr LPCTSTR kWindowName = u"AzimuthElevation";
  static constexpr int kEntries = 40;

  CSkyPlotWnd();

  void SetEntry(int index, const GpsSatellite& satellite);
  void ClearEntry(int index);
  const GpsSatellite& Entry(int index) const { return entries_[index]; }
  // Repaints when an entry differs from what was last drawn; returns how many did.
  int Refresh();
  // Where a satellite at this azimuth and elevation lies in a plot of this centre and
  // radius: the zenith in the centre, the horizon on the circle, north up.
  static CPoint PlotPosition(CPoint centre, int radius, int azimuth, int elevation);
  static bool IsPlotted(const GpsSatellite& satellite);
  // The plot's centre and radius in the window as it is now.
  void Geometry(CPoint& centre, int& radius) const;

 protected:
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void Paint(CDC* dc);

  GpsSatellite entries_[kEntries] = {};
  GpsSatellite drawn_[kEntries] = {};
  CFont font_;
};

class CSignalBarWnd : public CWnd {
 public:
  static constexpr LPCTSTR kWindowName = u"SignalQuality";
  static constexpr int kChannelCount = 12;

  struct Channel {
    int prn;
    int snr;
    int word;
    int used;
  };

  CSignalBarWnd();

  void SetChannel(int index, int prn, int snr, int used);
  const Channel& ChannelAt(int index) const { return channels_[index]; }
  // Widens the running bounds by the channels shown and takes them as the scale.
  void UpdateScale();
  int Upper() const { return upper_; }
  int Lower() const { return lower_; }
  // The filled part of a bar of this height: 0 when the bounds meet or cross.
  static int FilledHeight(int barHeight, int snr, int upper, int lower);

 protected:
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void Paint(CDC* dc);

  Channel channels_[kMaxSatellites] = {};
  int upper_ = 50;
  int lower_ = 1;
  int runningUpper_ = -999;
  int runningLower_ = 999;
  int autoScale_ = 1;
  CFont font_;
};
