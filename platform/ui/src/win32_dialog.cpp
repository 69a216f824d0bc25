// Dialogs of a dialog procedure: a layer dialog made from a module's template whose every
// message goes to the procedure first. The procedure alone ends the dialog (EndDialog), as
// the system's dialog manager leaves OK and Cancel to it.
#include <optional>
#include <string>
#include <utility>

#include "controls.h"
#include "platform/shell.h"
#include "ui/afxshell.h"
#include "ui/device.h"
#include "win32_handles.h"

namespace {

const CString kDoneLabel = u"Done";
constexpr UINT kDoneKey = VK_SOFTKEY_FIRST;

// Values up to 0xFFFF are ids carried in the pointer itself; anything larger is a string address,
// which FindTemplate refuses.
bool IsIntResource(LPCTSTR name) { return reinterpret_cast<uintptr_t>(name) <= 0xFFFF; }

const AfxDialogTemplate* FindTemplate(HINSTANCE instance, LPCTSTR name) {
  const AfxResourceSet* resources = ui::ResourcesOf(instance);
  if (!resources || !IsIntResource(name)) return nullptr;
  const auto id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
  for (size_t i = 0; i < resources->dialogCount; ++i) {
    if (resources->dialogs[i].id == id) return &resources->dialogs[i];
  }
  return nullptr;
}

class ProcedureDialog : public CDialog {
 public:
  ProcedureDialog(const AfxDialogTemplate& tpl, CWnd* parent, DLGPROC procedure, LPARAM param)
      : CDialog(tpl.id, parent), procedure_(procedure), param_(param) {
    UseTemplate(&tpl);
  }

  // The bottom bar's left soft key reads "Done" and sends IDOK while the dialog is up.
  void ShowDoneKey() {
    // Only the first call saves the labels. A second one would otherwise save "Done" itself as the
    // label to put back.
    if (!labelsBefore_) labelsBefore_ = ui::SoftKeyLabels();
    ui::SetSoftKeyLabels(kDoneLabel, labelsBefore_->second);
  }

  // A nonzero answer is the final result, while 0 passes the message on to CDialog.
  // WM_CTLCOLORSTATIC is the exception: its answer goes back even when 0. On WM_DESTROY the labels
  // return after the procedure has seen the message, whatever it answers.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const INT_PTR answer = procedure_(m_hWnd, message, wParam, lParam);
    if (message == WM_DESTROY) RestoreSoftKeys();
    if (message == WM_CTLCOLORSTATIC) return answer;
    if (message == WM_PAINT && answer) {
      // A procedure that says it painted leaves nothing to paint, as BeginPaint would.
      if (ui::WindowRecord* rec = ui::FindWindow(m_hWnd)) rec->paintPending = false;
      return 0;
    }
    return answer ? answer : CDialog::WindowProc(message, wParam, lParam);
  }

  BOOL PreTranslateMessage(MSG* msg) override {
    // The key is taken only while saved labels exist, that is, while "Done" is showing. The
    // command is posted, so it reaches the procedure through WindowProc like any other message.
    if (labelsBefore_ && msg->message == WM_KEYDOWN && msg->wParam == kDoneKey) {
      PostMessage(WM_COMMAND, IDOK, 0);
      return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
  }

 protected:
  // The procedure gets the first window in tab order as wParam, or 0 if there is none, and the
  // caller's param as lParam. Its answer becomes the result of OnInitDialog.
  BOOL OnInitDialog() override {
    const ui::WindowRecord* first = ui::NextInTabOrder(m_hWnd, HWND(), false);
    const WPARAM focus = first ? static_cast<WPARAM>(first->hwnd.id) : 0;
    return procedure_(m_hWnd, WM_INITDIALOG, focus, param_) ? TRUE : FALSE;
  }
  // An OK or Cancel that the procedure answers with 0 can still reach CDialog; these empty
  // handlers keep the dialog open.
  void OnOK() override {}
  void OnCancel() override {}

 private:
  void RestoreSoftKeys() {
    if (!labelsBefore_) return;
    ui::SetSoftKeyLabels(labelsBefore_->first, labelsBefore_->second);
    // Clearing the saved pair also stops PreTranslateMessage from taking the key and makes a
    // second restore do nothing.
    labelsBefore_.reset();
  }

  DLGPROC procedure_;
  LPARAM param_;
  std::optional<std::pair<CString, CString>> labelsBefore_;
};

CDialog* DialogOf(HWND hwnd) { return dynamic_cast<CDialog*>(CWnd::FromHandle(hwnd)); }

const ui::WindowRecord* ButtonOf(HWND dialog, int id) {
  for (const ui::WindowRecord* rec : ui::ChildWindows(dialog)) {
    if (static_cast<int>(rec->id) == id) return rec;
  }
  return nullptr;
}

void SizeToVisibleDesktop(HWND dialog) {
  SIPINFO sip{};
  // SystemParametersInfo refuses the structure unless cbSize matches.
  sip.cbSize = sizeof sip;
  ui::WindowRecord* rec = ui::FindWindow(dialog);
  if (rec && SystemParametersInfo(SPI_GETSIPINFO, 0, &sip, 0))
    rec->widget->setGeometry(ui::ToQRect(sip.rcVisibleDesktop));
}

}  // namespace

INT_PTR DialogBoxParam(HINSTANCE instance, LPCTSTR name, HWND parent, DLGPROC procedure, LPARAM param) {
  const AfxDialogTemplate* tpl = FindTemplate(instance, name);
  if (!tpl || !procedure) return -1;
  // The dialog lives on this stack frame, so the call returns only after the modal loop ends. A
  // missing template or procedure gives -1 before anything is built.
  ProcedureDialog dialog(*tpl, CWnd::FromHandle(parent), procedure, param);
  return dialog.DoModal();
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  CDialog* target = DialogOf(dialog);
  if (!target) return FALSE;
  target->EndDialog(static_cast<int>(result));
  return TRUE;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (!DialogOf(dialog)) return FALSE;
  for (const ui::WindowRecord* rec : ui::ChildWindows(dialog)) {
    // With first 10, last 12 and check 11, button 11 is set while 10 and 12 are cleared. A check
    // outside the range clears the whole group.
    const int id = static_cast<int>(rec->id);
    if (id >= first && id <= last && ui::IsRadioButton(*rec)) ui::SetButtonChecked(*rec, id == check);
  }
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  const ui::WindowRecord* rec = ButtonOf(dialog, id);
  return rec && ui::ButtonChecked(*rec) ? BST_CHECKED : BST_UNCHECKED;
}

BOOL SHInitDialog(SHINITDLGINFO* info) {
  if (!info) return FALSE;
  platform::RecordDeviceCall("SHInitDialog " + std::to_string(info->dwFlags));
  if (!(info->dwMask & SHIDIM_FLAGS) || !DialogOf(info->hDlg)) return FALSE;
  if (info->dwFlags & SHIDIF_SIZEDLG) SizeToVisibleDesktop(info->hDlg);
  if (info->dwFlags & SHIDIF_DONEBUTTON) {
    // Another kind of CDialog gets no "Done" key, yet the call still returns TRUE.
    if (auto* dialog = dynamic_cast<ProcedureDialog*>(DialogOf(info->hDlg))) dialog->ShowDoneKey();
  }
  return TRUE;
}
