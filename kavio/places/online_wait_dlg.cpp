#include "places/online_wait_dlg.h"

#include "resources/resource.h"

namespace {

constexpr UINT kStartMessage = WM_USER + 0x152;
constexpr int kMessagesPerWait = 3;
// Input that came while the request ended is taken by the dialog, not left for the message
// that may follow it; a bound, since timers keep posting.
constexpr int kMessagesAtTheEnd = 64;
constexpr int kCancelWidth = 69;
constexpr int kCancelHeight = 31;
constexpr int kCancelRight = 75;
constexpr int kCancelBottom = 37;

}  // namespace

BEGIN_MESSAGE_MAP(COnlineWaitDlg, CDialog)
ON_MESSAGE(kStartMessage, OnStart)
END_MESSAGE_MAP()

void COnlineWaitDlg::Run(CWnd* parent, const Work& work) {
  if (!parent) {
    work([] { return false; });
    return;
  }
  COnlineWaitDlg dialog(parent, work);
  dialog.DoModal();
}

COnlineWaitDlg::COnlineWaitDlg(CWnd* parent, Work work) : CDialog(IDD_ONLINE_WAIT, parent), work_(std::move(work)) {}

COnlineWaitDlg::~COnlineWaitDlg() = default;

BOOL COnlineWaitDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  if (CWnd* text = GetDlgItem(IDC_ONLINE_WAIT_TEXT)) {
    text->MoveWindow(0, 0, client.Width(), client.Height());
    text->SetWindowText(kRequesting);
  }
  cancelButton_ = std::make_unique<CBitmapButton>();
  cancelButton_->AutoLoad(IDCANCEL, this);
  cancelButton_->MoveWindow(client.Width() - kCancelRight, client.Height() - kCancelBottom, kCancelWidth,
                            kCancelHeight);
  PostMessage(kStartMessage);
  return TRUE;
}

BOOL COnlineWaitDlg::PreTranslateMessage(MSG* msg) {
  // Enter and Space would press the focused Cancel key: only the key itself and Esc cancel.
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_SPACE)) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

LRESULT COnlineWaitDlg::OnStart(WPARAM, LPARAM) {
  if (running_ || cancelled_) return 0;
  running_ = true;
  work_([this] { return Pump(); });
  PumpWaitingMessages(kMessagesAtTheEnd);
  running_ = false;
  EndDialog(cancelled_ ? IDCANCEL : IDOK);
  return 0;
}

bool COnlineWaitDlg::Pump() {
  PumpWaitingMessages(kMessagesPerWait);
  return cancelled_;
}

void COnlineWaitDlg::OnCancel() {
  cancelled_ = true;
  // While the work runs it sees the flag at its next wait and ends the dialog itself.
  if (!running_) EndDialog(IDCANCEL);
}
