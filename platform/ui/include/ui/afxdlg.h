// Dialogs made from templates, their controls, and the framework's plain message box.
#pragma once

#include <memory>
#include <vector>

#include "ui/afxgdi.h"
#include "ui/afxres.h"

class CDataExchange {
 public:
  CDataExchange(CWnd* dlg, BOOL save) : m_pDlgWnd(dlg), m_bSaveAndValidate(save) {}
  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
};

void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  // Runs the dialog in a nested loop: timers, posted messages and painting go on, input
  // outside the dialog is dropped. Returns the EndDialog value, -1 without a template.
  virtual INT_PTR DoModal();
  void EndDialog(int result);
  UINT TemplateId() const { return templateId_; }

  // Enter presses the default button, Esc cancels, Tab and Shift+Tab cycle the dialog's
  // own controls.
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL UpdateData(BOOL save = TRUE);

 protected:
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange*) {}
  virtual void OnOK();
  virtual void OnCancel();
  // Moves the focus to the next (or previous) enabled, visible control.
  void NextDlgCtrl(bool backwards = false);
  // A template built in code, in place of the resource table's.
  // `resources` (a module's) hold the pictures its controls name; null: the program's.
  void UseTemplate(const AfxDialogTemplate* tpl, const AfxResourceSet* resources = nullptr) {
    templateOverride_ = tpl;
    resources_ = resources;
  }

  DECLARE_MESSAGE_MAP()

 private:
  BOOL CreateFromTemplate(const AfxDialogTemplate& tpl);
  UINT templateId_;
  const AfxDialogTemplate* templateOverride_ = nullptr;
  const AfxResourceSet* resources_ = nullptr;
  CWnd* parent_;
  int result_ = 0;
  bool ended_ = false;
  void* loop_ = nullptr;
  std::vector<std::unique_ptr<CWnd>> controls_;
};

// The stack of running modal dialogs, innermost last.
const std::vector<CDialog*>& AfxModalStack();

class CStatic : public CWnd {
 public:
  // SS_BITMAP statics show a bitmap at their top-left corner, clipped to the control.
  void SetBitmap(UINT bitmapId);
};

// GetState: shown pressed.
constexpr UINT BST_PUSHED = 0x0004;

class CButton : public CWnd {
 public:
  // The pressed look without a click, kept until the program or a click changes it.
  void SetState(BOOL pressed);
  UINT GetState() const;
};

// A push button that paints bitmap faces: up, down (pressed), focus, disabled.
class CBitmapButton : public CButton {
 public:
  // Faces by name: the caption + "U" (up), "D" (down), "F" (focus), "X" (disabled); those
  // missing fall back to the up face (down to focus).
  BOOL AutoLoad(UINT id, CWnd* parent);
  BOOL LoadBitmaps(UINT up, UINT down = 0, UINT focus = 0, UINT disabled = 0);
  BOOL LoadBitmaps(LPCTSTR up, LPCTSTR down = nullptr, LPCTSTR focus = nullptr, LPCTSTR disabled = nullptr);
  void SizeToContent();
};

class CEdit : public CWnd {
 public:
  void SetSel(int start, int end);
  // A character other than 0 shows every character typed as the toolkit's mask character (a
  // password); 0 shows the text again. The window text stays the text typed.
  void SetPasswordChar(char16_t ch);
};

// A horizontal track bar, range 0 to 100 until set. The program's own changes send nothing.
class CSliderCtrl : public CWnd {
 public:
  void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
  void SetTicFreq(int frequency);
  void SetPos(int position);
  int GetPos() const;
  int GetTicFreq() const;
};

// A horizontal progress bar, range 0 to 100 until set; a position outside the range is
// clamped to it.
class CProgressCtrl : public CWnd {
 public:
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  // Returns the previous position.
  int SetPos(int position);
  int GetPos() const;
};

// The framework's plain box: the text and an OK button. Returns IDOK.
int AfxMessageBox(LPCTSTR text, UINT type = 0);
