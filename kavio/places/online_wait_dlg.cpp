#include "places/online_wait_dlg.h"

#include "places/wait_cancel_key.h"
#include "resources/resource.h"

namespace {

constexpr UINT kStartMessage = WM_USER + 0x152;
constexpr int kMessagesPerWait = 3;
// Input that came while the request ended is taken by the dialog, not left for the message
// that may follow it; a bound, since timers keep posting.
constexpr int kMessagesAtTheEnd = 64;

}  // namespace

BEGIN_MESSAGE_MAP(COnlineWaitDlg, CDialog)
ON_MESSAGE(kStartMessage, OnStart)
END_MESSAGE_MAP()

bool COnlineWaitDlg::Run(CWnd* parent, const Work& work) {
  if (!parent) {
    work([] { return false; });
    return true;
  }
  COnlineWaitDlg dialog(parent, work);
  return dialog.DoModal() == IDOK;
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
  cancelButton_ = PlaceWaitCancelKey(*this);
  PostMessage(kStartMessage);
  return TRUE;
}

BOOL COnlineWaitDlg::PreTranslateMessage(MSG* msg) {
  if (PressesFocusedKey(*msg)) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

// The work decides what is stored, so the wait ends as the work was told: a Cancel taken
// among the messages drained after the work came too late and is ignored.
LRESULT COnlineWaitDlg::OnStart(WPARAM, LPARAM) {
  if (running_ || cancelled_) return 0;
  running_ = true;
  work_([this] { return Pump(); });
  const bool workCancelled = workCancelled_;
  PumpWaitingMessages(kMessagesAtTheEnd);
  running_ = false;
  EndDialog(workCancelled ? IDCANCEL : IDOK);
  return 0;
}

bool COnlineWaitDlg::Pump() {
  PumpWaitingMessages(kMessagesPerWait);
  workCancelled_ = cancelled_;
  return workCancelled_;
}

void COnlineWaitDlg::OnCancel() {
  cancelled_ = true;
  // While the work runs it sees the flag at its next wait and ends the dialog itself.
  if (!running_) EndDialog(IDCANCEL);
}
