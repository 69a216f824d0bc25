#include "address/text_entry_dlg.h"

#include "resources/resource.h"

namespace {

constexpr int kMargin = 8;
constexpr int kTitleHeight = 20;
constexpr int kEditHeight = 24;
constexpr int kGap = 4;
// The soft keys as in the pick list: a row 30 pixels from the bottom.
constexpr int kKeyWidth = 89;
constexpr int kKeyHeight = 29;
constexpr int kKeyRow = 30;
constexpr int kMapX = 91;
constexpr int kMapMargin = 182;
constexpr int kForwardOffset = 90;
constexpr int kWideFrom = 241;
constexpr LPCTSTR kProgramTitle = u"Kavio";

}  // namespace

BEGIN_MESSAGE_MAP(CTextEntryDlg, CDialog)
  ON_BN_CLICKED(IDC_TEXT_ENTRY_BACK, OnBack)
END_MESSAGE_MAP()

CTextEntryDlg::CTextEntryDlg(CWnd* parent) : CDialog(IDD_TEXT_ENTRY, parent) {}

CTextEntryDlg::~CTextEntryDlg() = default;

void CTextEntryDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, IDC_TEXT_ENTRY_EDIT, text); }

BOOL CTextEntryDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(title);
  if (CWnd* heading = GetDlgItem(IDC_TEXT_ENTRY_TITLE)) heading->SetWindowText(title);
  CRect client;
  GetClientRect(client);
  LayOut(client.Width(), client.Height());
  if (CWnd* edit = GetDlgItem(IDC_TEXT_ENTRY_EDIT)) edit->SetFocus();
  return FALSE;
}

// Faces first: loading them sizes a button to its face, and the layout sizes it again.
void CTextEntryDlg::LayOut(int width, int height) {
  if (CWnd* picture = GetDlgItem(IDC_TEXT_ENTRY_PICTURE)) picture->MoveWindow(0, 0, width, height);
  if (CWnd* heading = GetDlgItem(IDC_TEXT_ENTRY_TITLE)) heading->MoveWindow(kMargin, kMargin, width - 2 * kMargin, kTitleHeight);
  if (CWnd* edit = GetDlgItem(IDC_TEXT_ENTRY_EDIT))
    edit->MoveWindow(kMargin, kMargin + kTitleHeight + kGap, width - 2 * kMargin, kEditHeight);
  const int ids[kButtons] = {IDC_TEXT_ENTRY_BACK, IDCANCEL, IDOK};
  for (int i = 0; i < kButtons; ++i) {
    buttons_[i] = std::make_unique<CBitmapButton>();
    buttons_[i]->AutoLoad(static_cast<UINT>(ids[i]), this);
  }
  if (width < kWideFrom)
    buttons_[kMap]->LoadBitmaps(IDB_NARROW_CANCEL_UP, IDB_NARROW_CANCEL_DOWN, IDB_NARROW_CANCEL_DOWN, IDB_NARROW_CANCEL_UP);
  const int y = height - kKeyRow;
  buttons_[kBack]->MoveWindow(1, y, kKeyWidth, kKeyHeight);
  buttons_[kMap]->MoveWindow(kMapX, y, width - kMapMargin, kKeyHeight);
  buttons_[kForward]->MoveWindow(width - kForwardOffset, y, kKeyWidth, kKeyHeight);
}

void CTextEntryDlg::Close(int result) {
  SetWindowText(kProgramTitle);
  for (auto& button : buttons_) button.reset();
  EndDialog(result);
}

void CTextEntryDlg::OnOK() {
  UpdateData(TRUE);
  Close(IDOK);
}

void CTextEntryDlg::OnBack() {
  backFlag = 1;
  Close(IDCANCEL);
}

void CTextEntryDlg::OnCancel() {
  backFlag = 0;
  Close(IDCANCEL);
}
