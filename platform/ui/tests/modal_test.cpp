// Modal dialogs: nested loops in which timers and posted messages go on.
#include <gtest/gtest.h>

#include "test_app.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

constexpr UINT kOuterId = 901;
constexpr UINT kInnerId = 902;
constexpr int kOpenInner = 1001;
constexpr UINT_PTR kTimer = 7;

const AfxControlTemplate kOuterControls[] = {
    {AfxControlKind::Button, kOpenInner, u"Inner", 0, {10, 10, 100, 40}},
    {AfxControlKind::DefButton, IDOK, u"OK", 0, {10, 50, 100, 80}},
};
const AfxControlTemplate kInnerControls[] = {
    {AfxControlKind::Edit, 1002, u"", 0, {10, 10, 200, 30}},
    {AfxControlKind::DefButton, IDOK, u"OK", 0, {10, 50, 100, 80}},
    {AfxControlKind::Button, IDCANCEL, u"Cancel", 0, {110, 50, 200, 80}},
};
const AfxDialogTemplate kDialogs[] = {
    {kOuterId, u"Outer", DS_FULLSCREEN, {0, 0, 0, 0}, kOuterControls, 2},
    {kInnerId, u"Inner", 0, {20, 60, 220, 160}, kInnerControls, 3},
};
const AfxStringResource kStrings[] = {{1, u"Test\n\nTest"}};
const AfxResourceSet kResources = {kStrings, 1, kDialogs, 2, nullptr, 0};

// The inner dialog counts its own timer's ticks and closes itself at the third.
class InnerDialog : public CDialog {
 public:
  InnerDialog() : CDialog(kInnerId) {}
  int ticks = 0;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetTimer(kTimer, 100);
    return TRUE;
  }
  afx_msg void OnTimer(UINT_PTR id) {
    if (id == kTimer && ++ticks == 3) EndDialog(IDOK);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(InnerDialog, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

class OuterDialog : public CDialog {
 public:
  OuterDialog() : CDialog(kOuterId) {}
  INT_PTR innerResult = 0;
  int innerTicks = 0;

 protected:
  afx_msg void OnOpenInner() {
    InnerDialog inner;
    innerResult = inner.DoModal();
    innerTicks = inner.ticks;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OuterDialog, CDialog)
ON_BN_CLICKED(kOpenInner, OnOpenInner)
END_MESSAGE_MAP()

TEST(Modal, DialogInDialogWithATimerFiringInTheInnerLoop) {
  testhost::FreshDataRoot root;
  OuterDialog* outer = nullptr;
  INT_PTR outerResult = 0;
  Host::RunProgram(testApp, {}, [&](Host& h) {
    h.Do([] { AfxSetResources(&kResources); });
    h.Do([&] {
      OuterDialog dlg;
      outer = &dlg;
      outerResult = dlg.DoModal();
      outer = nullptr;
    });
    ASSERT_EQ(h.TopDialogId(), kOuterId);
    EXPECT_EQ(h.ControlRect(IDOK), CRect(10, 26 + 50, 100, 26 + 80));  // full screen: under the top bar
    h.Tap(h.ControlCentre(kOpenInner));
    ASSERT_EQ(h.TopDialogId(), kInnerId);
    EXPECT_EQ(h.ModalDepth(), 2u);
    // Input outside the inner dialog is dropped: the outer OK does nothing.
    h.Tap(15, 26 + 20);
    EXPECT_EQ(h.ModalDepth(), 2u);
    h.Advance(299);
    EXPECT_EQ(h.TopDialogId(), kInnerId);
    h.Advance(1);
    EXPECT_EQ(h.TopDialogId(), kOuterId);
    EXPECT_EQ(h.Query<int>([&] { return outer->innerTicks; }), 3);
    EXPECT_EQ(h.Query<INT_PTR>([&] { return outer->innerResult; }), IDOK);
    h.Key(VK_ESCAPE);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(outerResult, IDCANCEL);
    EXPECT_EQ(h.FocusId(), static_cast<int>(AFX_IDW_PANE_FIRST));  // the view has the keyboard again
  });
}

TEST(Modal, DialogKeysEnterTabAndEscape) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [&](Host& h) {
    h.Do([] { AfxSetResources(&kResources); });
    INT_PTR result = 0;
    h.Do([&] {
      CDialog dlg(kInnerId);
      result = dlg.DoModal();
    });
    EXPECT_EQ(h.FocusId(), 1002);  // the first control that takes the focus
    h.Key(VK_TAB);
    EXPECT_EQ(h.FocusId(), IDOK);
    h.Key(VK_TAB);
    EXPECT_EQ(h.FocusId(), IDCANCEL);
    h.Key(VK_TAB);
    EXPECT_EQ(h.FocusId(), 1002);  // Tab stays among the dialog's own controls
    h.Key(VK_TAB);
    h.Key(VK_TAB);
    h.Key(VK_RETURN);  // Enter presses the focused button
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(result, IDCANCEL);
    h.Do([&] {
      CDialog dlg(kInnerId);
      result = dlg.DoModal();
    });
    h.Key(VK_RETURN);  // from the edit: the default button
    EXPECT_EQ(result, IDOK);
  });
}

TEST(Modal, PlainMessageBoxWaitsForOk) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [&](Host& h) {
    int result = 0;
    h.Do([&] { result = AfxMessageBox(u"Something happened."); });
    EXPECT_EQ(h.ModalDepth(), 1u);
    EXPECT_EQ(h.ControlText(IDC_STATIC), CString(u"Something happened."));
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(result, IDOK);
  });
}

// The system's box: one OK button, the caption (or "Error") as the title while it is up.
TEST(Modal, MessageBoxShowsItsCaptionAsTitle) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [&](Host& h) {
    const CString before = h.Title();
    for (const char16_t* caption : {u"File Error", static_cast<const char16_t*>(nullptr)}) {
      int result = 0;
      h.Do([&] { result = CWnd().MessageBox(u"Improper .inx file!", caption, MB_OK); });
      EXPECT_EQ(h.ModalDepth(), 1u);
      EXPECT_EQ(h.ControlText(IDC_STATIC), CString(u"Improper .inx file!"));
      EXPECT_EQ(h.Title(), CString(caption ? caption : u"Error"));
      EXPECT_TRUE(h.ControlVisible(IDOK));
      EXPECT_FALSE(h.ControlVisible(IDCANCEL));
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(result, IDOK);
      EXPECT_EQ(h.Title(), before);
    }
  });
}

}  // namespace

namespace {

// The top bar names the window in front: the innermost dialog; a pop-up has no say.
TEST(Modal, TitleFollowsTheWindowInFront) {
  testhost::FreshDataRoot root;
  // The dialog is still open when the scenario ends: what its closure writes then must
  // outlive the scenario.
  CDialog* dlg = nullptr;
  Host::RunProgram(testApp, {}, [&](Host& h) {
    h.Do([] { AfxSetResources(&kResources); });
    h.Do([&] {
      CDialog d(kInnerId);
      dlg = &d;
      d.DoModal();
      dlg = nullptr;
    });
    h.Do([&] { dlg->SetWindowText(u"Choose"); });
    EXPECT_EQ(h.Title(), CString(u"Choose"));
    h.Do([&] {
      CWnd popup;
      popup.Create(nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 100, 100, 130), nullptr, 0);
      popup.SetWindowText(u"Main St");
      AfxGetMainWnd()->SetWindowText(u"Behind");
    });
    EXPECT_EQ(h.Title(), CString(u"Choose"));
    h.Do([&] { SHSetNavBarText(dlg->m_hWnd, u"Shell"); });
    EXPECT_EQ(h.Title(), CString(u"Shell"));
  });
}

}  // namespace
