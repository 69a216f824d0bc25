// Modal dialogs from templates: a nested loop per dialog, and the dialog's own keys.
#include "controls.h"

// Runs dialogs built from templates. DoModal creates the window and its controls, lets
// OnInitDialog fill them, then stays in a nested loop until EndDialog stores a result and leaves
// that loop. The running dialogs are listed in modalStack, innermost last, and input handling
// reads that list to find the dialog that may receive events. Escape, and Enter away from a push
// button, are posted as commands that the message map sends to OnCancel and OnOK. The message
// boxes use the same path with a template built in memory.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace {
std::vector<CDialog*> modalStack;
}

const std::vector<CDialog*>& AfxModalStack() { return modalStack; }

CDialog::CDialog(UINT templateId, CWnd* parent) : templateId_(templateId), parent_(parent) {}

CDialog::~CDialog() {
  // DoModal has normally removed the entry already; this covers a dialog destroyed while still
  // listed, since input handling dereferences the last pointer in the stack.
  std::erase(modalStack, this);
  if (m_hWnd) DestroyWindow();
}

BOOL CDialog::CreateFromTemplate(const AfxDialogTemplate& tpl) {
  const CRect rect = (tpl.style & DS_FULLSCREEN) ? ui::WindowedDesktop() : CRect(tpl.rect);
  QWidget* widget = ui::NewSurfaceWidget(ui::DesktopWidget());
  widget->setGeometry(ui::ToQRect(rect));
  CWnd* owner = parent_ ? parent_ : AfxGetMainWnd();
  // The window is registered before the controls are made, because each of them takes this dialog
  // as its parent.
  m_hWnd = ui::RegisterWindow(this, widget, owner ? owner->m_hWnd : HWND(), tpl.id, tpl.style, false);
  ui::FindWindow(m_hWnd)->text = tpl.caption ? tpl.caption : u"";
  for (size_t i = 0; i < tpl.controlCount; ++i)
    controls_.emplace_back(ui::CreateControl(tpl.controls[i], this, resources_));
  widget->show();
  widget->raise();
  ui::KeepBarsOnTop();
  return TRUE;
}

INT_PTR CDialog::DoModal() {
  // An exit is waiting for the loops to end: a new one would hold it up.
  if (AfxExitPending()) return IDCANCEL;
  const AfxDialogTemplate* tpl = templateOverride_ ? templateOverride_ : AfxFindDialogTemplate(templateId_);
  if (!tpl || !CreateFromTemplate(*tpl)) return -1;
  // Set before OnInitDialog, which may itself call EndDialog. IDCANCEL remains the answer if the
  // loop is left in some other way.
  ended_ = false;
  result_ = IDCANCEL;
  CWnd* focused = GetFocus();
  // The handle is kept, not the pointer, because the focused window may be destroyed while the
  // dialog runs.
  const HWND focusBefore = focused ? focused->m_hWnd : HWND();
  modalStack.push_back(this);
  ui::FrontWindowChanged();
  const BOOL focusFirst = OnInitDialog();
  if (!ended_) {
    if (focusFirst) NextDlgCtrl();
    Invalidate();
    ui::RunLoop(&loop_);
  }
  // Off the stack before the window goes: with a dead window on top, IsInsideTopModal would find
  // no record and input would be dropped.
  std::erase(modalStack, this);
  ui::FrontWindowChanged();
  DestroyWindow();
  // CreateFromTemplate appends, so a second DoModal on this object would otherwise keep the old
  // controls as well.
  controls_.clear();
  if (CWnd* previous = FromHandle(focusBefore)) previous->SetFocus();
  ui::RetryDeferredExit();
  return result_;
}

// The window stays up until DoModal comes out of its loop and destroys it. Called from
// OnInitDialog, this sets ended_ so that the loop is not entered.
void CDialog::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  if (loop_) ui::ExitLoop(loop_);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

BOOL CDialog::UpdateData(BOOL save) {
  CDataExchange dx(this, save);
  DoDataExchange(&dx);
  return TRUE;
}

void CDialog::OnOK() {
  // The controls are read while they still exist; OnCancel skips this step and leaves the members
  // as they were.
  UpdateData(TRUE);
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::NextDlgCtrl(bool backwards) {
  CWnd* focus = GetFocus();
  if (ui::WindowRecord* next = ui::NextInTabOrder(m_hWnd, focus ? focus->m_hWnd : HWND(), backwards))
    next->widget->setFocus(Qt::TabFocusReason);
}

// TRUE swallows the key, FALSE passes it on. Enter clicks the focused push button if it is a
// direct child of this dialog and otherwise means OK.
BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (msg->message != WM_KEYDOWN) return FALSE;
  switch (msg->wParam) {
    case VK_RETURN: {
      CWnd* focus = GetFocus();
      ui::WindowRecord* rec = focus ? ui::FindWindow(focus->m_hWnd) : nullptr;
      if (rec && rec->parent == m_hWnd && ui::IsPushButton(*rec))
        ui::ClickButton(*rec);
      else
        PostMessage(WM_COMMAND, IDOK, 0);
      return TRUE;
    }
    case VK_ESCAPE: PostMessage(WM_COMMAND, IDCANCEL, 0); return TRUE;
    case VK_TAB: NextDlgCtrl(QApplication::keyboardModifiers() & Qt::ShiftModifier); return TRUE;
    default: return FALSE;
  }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // This runs on each data exchange, so the handle test keeps an attached control from being
  // subclassed again.
  if (!control.m_hWnd) control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd);
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  CWnd* item = dx->m_pDlgWnd->GetDlgItem(id);
  if (!item) return;
  if (dx->m_bSaveAndValidate)
    item->GetWindowText(value);
  else
    item->SetWindowText(value);
}

namespace {

constexpr int kBoxMargin = 8;
constexpr int kBoxButtonWidth = 60;
constexpr int kBoxButtonHeight = 24;

// The framework's plain message box: the text over an OK button.
class PlainMessageBox : public CDialog {
 public:
  PlainMessageBox(LPCTSTR text, LPCTSTR caption) : CDialog(0) {
    const CRect d = ui::WindowedDesktop();
    const int w = d.Width(), h = d.Height();
    // On a desktop of 240 by 300 the text spans (8, 8) to (232, 260) and the button (90, 268) to
    // (150, 292), one margin apart.
    items_[0] = {AfxControlKind::Static,
                 IDC_STATIC,
                 text,
                 0,
                 {kBoxMargin, kBoxMargin, w - kBoxMargin, h - 2 * kBoxMargin - kBoxButtonHeight}};
    items_[1] = {
        AfxControlKind::DefButton,
        IDOK,
        u"OK",
        0,
        {(w - kBoxButtonWidth) / 2, h - kBoxMargin - kBoxButtonHeight, (w + kBoxButtonWidth) / 2, h - kBoxMargin}};
    // DoModal reads the template after this constructor has returned, so it and its items are
    // members, not locals.
    template_ = {0, caption, DS_FULLSCREEN, {0, 0, w, h}, items_, 2};
    UseTemplate(&template_);
  }

 private:
  AfxControlTemplate items_[2];
  AfxDialogTemplate template_;
};

// The system's box names itself in the top bar while it is up; the title in front before it
// comes back when it closes.
class CaptionedMessageBox : public PlainMessageBox {
 public:
  CaptionedMessageBox(LPCTSTR text, LPCTSTR caption) : PlainMessageBox(text, caption), caption_(caption) {}
  BOOL OnInitDialog() override {
    SetWindowText(caption_);
    return PlainMessageBox::OnInitDialog();
  }

 private:
  LPCTSTR caption_;
};

}  // namespace

int AfxMessageBox(LPCTSTR text, UINT) {
  PlainMessageBox box(text, AfxGetApp() ? AfxGetApp()->m_pszAppName : u"");
  box.DoModal();
  return IDOK;
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT) {
  const CString titleBefore = ui::TitleText();
  CaptionedMessageBox box(text, caption ? caption : u"Error");
  box.DoModal();
  ui::SetTitleText(titleBefore);
  return IDOK;
}
