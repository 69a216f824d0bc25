#include "frame/warning_dlg.h"

#include <algorithm>

#include "frame/program_title.h"
#include "frame/utility.h"
#include "resources/resource.h"

namespace {

constexpr int kButtonWidth = 69;
constexpr int kButtonHeight = 31;
constexpr int kMargin = 8;
// The background's heading band ("Warning") above the texts.
constexpr int kHeadingHeight = 34;
constexpr int kGap = 6;
// Room for the main text in seven lines on the narrow screen.
constexpr int kTextHeight = 104;
constexpr int kNoteHeight = 30;
constexpr LPCTSTR kCaption = u"Warning";
constexpr int kResultAgree = 1;
constexpr int kResultRefuse = 2;

}  // namespace

CWarningDlg::CWarningDlg(CWnd* parent) : CDialog(IDD_WARNING, parent) {}

CWarningDlg::~CWarningDlg() = default;

BOOL CWarningDlg::OnInitDialog() {
  ApplyShellScreenMode(m_hWnd);
  CDialog::OnInitDialog();
  SetWindowText(kCaption);
  CRect client;
  GetClientRect(client);
  LayOut(client.Width(), client.Height());
  ShowWindow(SW_SHOW);
  if (CWnd* agree = GetDlgItem(IDOK)) agree->SetFocus();
  return FALSE;
}

// The main text under the heading with the note right below it (moved up when the screen
// is short), the two buttons in the bottom row.
void CWarningDlg::LayOut(int width, int height) {
  if (CWnd* picture = GetDlgItem(IDC_WARNING_PICTURE)) picture->MoveWindow(0, 0, width, height);
  agree_ = std::make_unique<CBitmapButton>();
  agree_->AutoLoad(IDOK, this);
  cancel_ = std::make_unique<CBitmapButton>();
  cancel_->AutoLoad(IDCANCEL, this);
  const int buttonTop = height - kButtonHeight - kMargin;
  const int noteTop = std::min(kHeadingHeight + kTextHeight + kGap, buttonTop - kGap - kNoteHeight);
  if (CWnd* text = GetDlgItem(IDC_WARNING_TEXT))
    text->MoveWindow(kMargin, kHeadingHeight, width - 2 * kMargin, noteTop - kGap - kHeadingHeight);
  if (CWnd* note = GetDlgItem(IDC_WARNING_NOTE)) note->MoveWindow(kMargin, noteTop, width - 2 * kMargin, kNoteHeight);
  const int gap = (width - 2 * kButtonWidth) / 3;
  agree_->MoveWindow(gap, buttonTop, kButtonWidth, kButtonHeight);
  cancel_->MoveWindow(2 * gap + kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
}

void CWarningDlg::Close(int result) {
  agree_.reset();
  cancel_.reset();
  SetWindowText(kProgramTitle);
  EndDialog(result);
}

void CWarningDlg::OnOK() { Close(kResultAgree); }
void CWarningDlg::OnCancel() { Close(kResultRefuse); }
