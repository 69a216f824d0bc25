// The text-directions dialog: its template and soft keys, the list of lines with their
// icons, and the picture of the selected line drawn through ActiveDirections.
#include "navigation/text_directions_dlg.h"

#include <algorithm>
#include <iterator>

#include "navigation/route_summary.h"
#include "resources/resource.h"
#include "ui/afxmenu.h"
#include "ui/device.h"

namespace {

// The picture is a square strip of this side, taken from the bottom or the right edge of the
// window by LayOut.
constexpr int kPictureSide = 110;
constexpr int kNarrowWidth = 240;
constexpr UINT kFirstPictureDelayMs = 200;
constexpr COLORREF kPictureBackground = 0xC00000;
constexpr int kIconSide = 16;
constexpr int kIconRoom = 12;
constexpr int kTextColumnWidth = 600;

const AfxControlTemplate kControls[] = {
    {AfxControlKind::ListView, IDC_DIRECTIONS_LIST, u"List1", LVS_NOCOLUMNHEADER, {0, 0, 240, 158}},
};
const AfxDialogTemplate kTemplate = {IDD_TEXT_DIRECTIONS, u"Text Directions", DS_FULLSCREEN,
                                     {0, 26, 240, 294},   kControls,          std::size(kControls)};

// Menu 130: the dialog's two soft keys.
const AfxMenuItemTemplate kSoftKeys[] = {{IDCANCEL, u"Map"}, {IDOK, u"Done"}};
const AfxMenuPopupTemplate kSoftKeyPopups[] = {{nullptr, kSoftKeys, std::size(kSoftKeys)}};
const AfxMenuTemplate kSoftKeyBar = {IDR_TEXT_DIRECTIONS_MENU, kSoftKeyPopups, std::size(kSoftKeyPopups)};

// Icons by line kind.
struct KindIcon {
  int kind;
  UINT icon;
};
constexpr KindIcon kKindIcons[] = {
    {kLineSummary, 246},     {kLineStart, 1300},     {kTurnLeft, 1302},        {kTurnRight, 1303},
    {kTurnSlightLeft, 1304}, {kTurnKeepLeft, 1304},  {kTurnSlightRight, 1305}, {kTurnKeepRight, 1305},
    {kTurnUTurnLeft, 1306},  {kTurnUTurnRight, 502}, {kTurnStop, 1307},        {kTurnRoundabout, 402},
};
constexpr UINT kOtherLineIcon = 1301;
constexpr UINT kDestinationLineIcon = 1308;
constexpr int kNoImage = -1;

// The summary line is wider than a narrow screen: its time goes on a row of its own, under
// the distance, so that both show whole.
constexpr char16_t kSummaryTimeMark[] = u", Time:";
// The comma that opens the mark stays on the first row: "12 km, Time: 0:10" becomes "12 km," and "
// Time: 0:10".
constexpr int kSummaryMarkComma = 1;

// The counts are checked first because both labels are read by fixed index from the first popup.
bool SetSoftKeys(const AfxMenuTemplate& bar) {
  if (bar.count < 1 || bar.popups[0].count < 2) return false;
  ui::SetSoftKeyLabels(bar.popups[0].items[0].text, bar.popups[0].items[1].text);
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTextDirectionsDlg, CDialog)
ON_WM_TIMER()
ON_NOTIFY(NM_CLICK, IDC_DIRECTIONS_LIST, OnClickList)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_DIRECTIONS_LIST, OnListItemChanged)
END_MESSAGE_MAP()

CTextDirectionsDlg::CTextDirectionsDlg(CWnd* parent) : CDialog(IDD_TEXT_DIRECTIONS, parent) { UseTemplate(&kTemplate); }

CTextDirectionsDlg::~CTextDirectionsDlg() = default;

void CTextDirectionsDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, IDC_DIRECTIONS_LIST, list); }

UINT CTextDirectionsDlg::LineIcon(int kind, bool lastLine) {
  if (lastLine) return kDestinationLineIcon;
  for (const KindIcon& k : kKindIcons)
    if (k.kind == kind) return k.icon;
  return kOtherLineIcon;
}

// The shorter of the two vectors counts, so a line index below this is valid in both; 0 while the
// caller has set neither or only one.
int CTextDirectionsDlg::LineCount() const {
  return texts && kinds ? static_cast<int>(std::min(texts->size(), kinds->size())) : 0;
}

int CTextDirectionsDlg::FirstSelection() const {
  const int count = LineCount();
  return count == 0 ? -1 : std::clamp(initialItem + 1, 0, count - 1);
}

int CTextDirectionsDlg::RowOfLine(int line) const { return line <= 0 ? line : line + summaryRows_ - 1; }

int CTextDirectionsDlg::LineOfRow(int row) const {
  if (row < 0) return -1;
  return row < summaryRows_ ? 0 : row - summaryRows_ + 1;
}

// One row per line, the summary's time on a second row without an icon.
void CTextDirectionsDlg::InsertRows() {
  const int count = LineCount();
  summaryRows_ = 1;
  int row = 0;
  for (int i = 0; i < count; ++i) {
    const CString& text = (*texts)[static_cast<size_t>(i)];
    // Only a first line of the summary kind is split; the same mark in another line is left as
    // text.
    const int mark = i == 0 && (*kinds)[0] == kLineSummary ? text.Find(kSummaryTimeMark) : -1;
    if (mark < 0) {
      // The image number is the line's index, not the row's: OnInitDialog adds one image per line
      // in line order, and the extra summary row must not shift them.
      list.InsertItem(row++, text, i);
      continue;
    }
    list.InsertItem(row++, text.Left(mark + kSummaryMarkComma), i);
    list.InsertItem(row++, text.Mid(mark + kSummaryMarkComma), kNoImage);
    summaryRows_ = 2;
  }
}

// A narrow window has the picture under the list, a wide one beside it.
void CTextDirectionsDlg::LayOut(const CRect& client) {
  const int w = client.Width(), h = client.Height();
  // A client of 240 by 294 gives the list the top 184 pixels and the picture the last 110. The max
  // calls keep a window smaller than the picture from giving the list a negative size.
  if (w <= kNarrowWidth) {
    list.MoveWindow(0, 0, w, std::max(h - kPictureSide, 0));
    pictureArea = CRect(0, std::max(h - kPictureSide, 0), w, h);
  } else {
    list.MoveWindow(0, 0, std::max(w - kPictureSide, 0), h);
    pictureArea = CRect(std::max(w - kPictureSide, 0), 0, w, h);
  }
  picture_->MoveWindow(&pictureArea, FALSE);
}

BOOL CTextDirectionsDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which ties list to its control; the list calls below depend
  // on it.
  CDialog::OnInitDialog();
  // The frame is created at a token size before LayOut, which moves it and records pictureArea for
  // the drawing.
  picture_ = std::make_unique<CStatic>();
  picture_->Create(u"STATIC", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 1, 1), this, IDC_DIRECTIONS_PICTURE);
  CRect client;
  GetClientRect(client);
  LayOut(client);

  list.DeleteAllItems();
  list.InsertColumn(0, u"", 0, kTextColumnWidth);
  images_.DeleteImageList();
  images_.Create(kIconSide, kIconSide, ILC_COLOR, kIconRoom, 0);
  const int count = LineCount();
  for (int i = 0; i < count; ++i) images_.Add(AfxLoadIcon(LineIcon((*kinds)[static_cast<size_t>(i)], i == count - 1)));
  list.SetImageList(&images_, LVSIL_SMALL);
  list.SetItemCount(count + 1);  // the summary takes two rows
  InsertRows();
  // The row is worked out only after InsertRows, which settles whether the summary takes one row
  // or two.
  const int first = RowOfLine(FirstSelection());
  if (first >= 0) list.SetItemState(first, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.SetFocus();

  if (!SetSoftKeys(kSoftKeyBar)) return FALSE;
  SetTimer(kFirstPictureTimer, kFirstPictureDelayMs);
  // FALSE tells the dialog manager to leave the focus on the list, where it was just set.
  return FALSE;
}

void CTextDirectionsDlg::OnTimer(UINT_PTR id) {
  if (id != kFirstPictureTimer) return;
  // The timer would repeat, so it is stopped before its single drawing.
  KillTimer(kFirstPictureTimer);
  DrawPictureFor(FirstSelection());
}

void CTextDirectionsDlg::DrawPictureFor(int item) {
  if (!picture_ || picture_->GetSafeHwnd() == nullptr) return;
  CClientDC dc(picture_.get());
  dc.SetBkMode(TRANSPARENT);
  const int w = pictureArea.Width(), h = pictureArea.Height();
  // The background is cleared before the checks, so an item out of range or a missing route leaves
  // an empty frame instead of the previous picture.
  dc.FillSolidRect(0, 0, w, h, kPictureBackground);
  const int count = LineCount();
  ActiveDirectionsRecord& a = ActiveDirections;
  if (item < 0 || item >= count || a.Current() == nullptr) return;
  if (item < 2) {
    a.overview = true;
    a.currentRow = 0;
    maneuver_.Draw(&dc, w, h);
    a.overview = false;
    return;
  }
  // The last line takes the last row directly, without comparing entry indexes.
  if (item == count - 1) {
    a.currentRow = a.rowCount - 1;
  } else {
    for (int r = 0; r < a.rowCount; ++r)
      if (a.Row(r)->entryIndex + 2 == item) {
        a.currentRow = r;
        break;
      }
  }
  maneuver_.Draw(&dc, w, h);
}

// Without a selection GetNextItem gives -1, which LineOfRow passes on, and the frame is only
// cleared.
void CTextDirectionsDlg::DrawSelected() { DrawPictureFor(LineOfRow(list.GetNextItem(-1, LVNI_SELECTED))); }

void CTextDirectionsDlg::OnClickList(NMHDR*, LRESULT* result) {
  DrawSelected();
  *result = 0;
}

void CTextDirectionsDlg::OnListItemChanged(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  // The notice also comes for the row losing the selection; testing the new state draws just the
  // row that gains it.
  if (change->uNewState & LVIS_SELECTED) DrawPictureFor(LineOfRow(change->iItem));
  *result = 0;
}

void CTextDirectionsDlg::OnOK() {
  // Both ways of closing blank the soft key labels that OnInitDialog set.
  ui::SetSoftKeyLabels(CString(), CString());
  CDialog::OnOK();
}

void CTextDirectionsDlg::OnCancel() {
  ui::SetSoftKeyLabels(CString(), CString());
  CDialog::OnCancel();
}

// Arrows across scroll the lines sideways; any other key on the list also selects the
// focused line (a space), so that its picture follows; a tap on the picture closes.
BOOL CTextDirectionsDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_LBUTTONDOWN && picture_ && msg->hwnd == picture_->GetSafeHwnd()) {
    OnCancel();
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN) {
    const UINT key = static_cast<UINT>(msg->wParam);
    if (key == VK_SOFTKEY_FIRST || key == VK_SOFTKEY_LAST) {
      // The first soft key stands for item 0 (IDCANCEL) and the last for item 1 (IDOK), matching
      // the labels; the posted command then closes the dialog in the usual way.
      const AfxMenuItemTemplate& item = kSoftKeyBar.popups[0].items[key == VK_SOFTKEY_FIRST ? 0 : 1];
      PostMessage(WM_COMMAND, item.id);
      return TRUE;
    }
    if (msg->hwnd == list.GetSafeHwnd()) {
      if (key == VK_LEFT || key == VK_RIGHT) {
        list.SendMessage(WM_HSCROLL, key == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT);
        return TRUE;
      }
      // The space is posted, not sent, so the list handles the original key and moves its focus
      // first. A space itself is left out, or each posted one would post another without end.
      if (key != VK_SPACE) list.PostMessage(WM_KEYDOWN, VK_SPACE);
    }
  }
  return CDialog::PreTranslateMessage(msg);
}
