#include "frame/zoom_slider_dlg.h"

#include <algorithm>

#include "resources/resource.h"

namespace {
constexpr int kTickFrequency = 10;
// The dialog keeps two pixels between itself and the anchor.
constexpr int kAnchorGap = 2;
// Whatever ends the slider, the caller reads the position it was left at.
constexpr int kResult = IDCANCEL;
}  // namespace

BEGIN_MESSAGE_MAP(CZoomSliderDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CZoomSliderDlg::CZoomSliderDlg(CWnd* parent) : CDialog(IDD_ZOOM_SLIDER, parent) {}

void CZoomSliderDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, IDC_ZOOM_SLIDER, slider); }

// Beside the anchor, but never under the bars: the slider shows with the bars over a
// full-screen map, whose bottom-right corner is the anchor.
CPoint CZoomSliderDlg::PlaceBesideAnchor(const CSize& size) const {
  CPoint place(anchorX - size.cx - kAnchorGap, anchorY - size.cy - kAnchorGap);
  SIPINFO info{};
  info.cbSize = sizeof(info);
  if (!SystemParametersInfo(SPI_GETSIPINFO, 0, &info, 0)) return place;
  const CRect desktop(info.rcVisibleDesktop);
  place.x = std::clamp(place.x, desktop.left, std::max(desktop.left, desktop.right - size.cx));
  place.y = std::clamp(place.y, desktop.top, std::max(desktop.top, desktop.bottom - size.cy));
  return place;
}

BOOL CZoomSliderDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect rect;
  GetWindowRect(rect);
  const CPoint place = PlaceBesideAnchor(rect.Size());
  SetWindowPos(nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  slider.SetTicFreq(kTickFrequency);
  slider.SetPos(position);
  armed = 1;
  SetTimer(kTimer, kTimeoutMs);
  return TRUE;
}

void CZoomSliderDlg::OnTimer(UINT_PTR id) {
  if (id == kTimer && armed) Close();
}

// The stylus reaches the dialog here whether it lands on the dialog or on the slider.
BOOL CZoomSliderDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_LBUTTONDOWN) armed = 0;
  if (msg->message == WM_LBUTTONUP) {
    Close();
    return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

void CZoomSliderDlg::Close() {
  position = slider.GetPos();
  KillTimer(kTimer);
  EndDialog(kResult);
}
