// List box and report list: what reaches the parent, and what the program's own changes send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_app.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

constexpr UINT kDialogId = 903;
constexpr int kListBox = 1101;
constexpr int kListView = 1102;

const AfxControlTemplate kControls[] = {
    {AfxControlKind::ListBox, kListBox, u"", 0, {0, 0, 240, 100}},
    {AfxControlKind::ListView, kListView, u"", LVS_NOCOLUMNHEADER, {0, 110, 240, 210}},
};
const AfxDialogTemplate kDialogs[] = {{kDialogId, u"Lists", DS_FULLSCREEN, {0, 0, 0, 0}, kControls, 2}};
const AfxStringResource kStrings[] = {{1, u"Test\n\nTest"}};
const AfxResourceSet kResources = {kStrings, 1, kDialogs, 1, nullptr, 0};

// Logs every notification in words: "sel 1101", "dbl 1101", "click 2", "changed 1 +2".
class ListsDialog : public CDialog {
 public:
  ListsDialog() : CDialog(kDialogId) {}
  CListBox box;
  CListCtrl view;
  std::vector<std::string> log;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, kListBox, box);
    DDX_Control(dx, kListView, view);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    for (LPCTSTR text : {u"Alpha", u"Beta", u"Gamma"}) {
      box.AddString(text);
      view.InsertItem(view.GetItemCount(), text);
    }
    box.SetCurSel(0);
    return TRUE;
  }
  afx_msg void OnSelChange() { log.push_back("sel"); }
  afx_msg void OnDoubleTap() { log.push_back("dbl"); }
  afx_msg void OnClick(NMHDR* header, LRESULT*) {
    log.push_back("click " + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(header)->iItem));
  }
  afx_msg void OnItemChanged(NMHDR* header, LRESULT*) {
    const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    log.push_back("changed " + std::to_string(change->iItem) + (change->uNewState & LVIS_SELECTED ? " +" : " -"));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ListsDialog, CDialog)
ON_LBN_SELCHANGE(kListBox, OnSelChange)
ON_LBN_DBLCLK(kListBox, OnDoubleTap)
ON_NOTIFY(NM_CLICK, kListView, OnClick)
ON_NOTIFY(LVN_ITEMCHANGED, kListView, OnItemChanged)
END_MESSAGE_MAP()

std::vector<std::string> TakeLog(Host& h, ListsDialog*& dlg) {
  return h.Query<std::vector<std::string>>([&] { return std::exchange(dlg->log, {}); });
}

TEST(ListControls, NotificationsOfStylusAndProgram) {
  testhost::FreshDataRoot root;
  ListsDialog* dlg = nullptr;  // written when the host ends the dialog after the scenario
  Host::RunProgram(testApp, {}, [&](Host& h) {
    h.Do([] { AfxSetResources(&kResources); });
    h.Do([&] {
      ListsDialog d;
      dlg = &d;
      d.DoModal();
      dlg = nullptr;
    });
    // The program's own selection sent nothing; the stylus sends LBN_SELCHANGE.
    EXPECT_TRUE(TakeLog(h, dlg).empty());
    const Host::ListState box = h.List(kListBox);
    ASSERT_EQ(box.rows.size(), 3u);
    EXPECT_TRUE(box.rows[0].selected);
    h.Tap(box.rows[1].rect.CenterPoint());
    EXPECT_EQ(TakeLog(h, dlg), (std::vector<std::string>{"sel"}));
    EXPECT_EQ(h.Query<int>([&] { return dlg->box.GetCurSel(); }), 1);
    h.DoubleTap(box.rows[2].rect.CenterPoint().x, box.rows[2].rect.CenterPoint().y);
    EXPECT_EQ(TakeLog(h, dlg), (std::vector<std::string>{"sel", "dbl"}));

    // The report list: the press selects, the lift clicks; a tap below the rows clicks on
    // no item. The program's own changes send LVN_ITEMCHANGED too.
    const Host::ListState view = h.List(kListView);
    h.Tap(view.rows[1].rect.CenterPoint());
    EXPECT_EQ(TakeLog(h, dlg), (std::vector<std::string>{"changed 1 +", "click 1"}));
    h.Tap(view.rows[0].rect.CenterPoint().x, h.ControlRect(kListView).bottom - 5);
    EXPECT_EQ(TakeLog(h, dlg), (std::vector<std::string>{"changed 1 -", "click -1"}));
    h.Do([&] { dlg->view.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED); });
    h.Do([&] { dlg->view.SetItemState(-1, 0, LVIS_SELECTED); });
    EXPECT_EQ(TakeLog(h, dlg), (std::vector<std::string>{"changed 2 +", "changed 2 -"}));
    EXPECT_EQ(h.Query<int>([&] { return dlg->view.GetNextItem(-1, LVNI_SELECTED); }), -1);
    // A space key sent to the list selects its focused item.
    h.Do([&] { dlg->view.SendMessage(WM_KEYDOWN, VK_SPACE, 0); });
    EXPECT_EQ(h.Query<int>([&] { return dlg->view.GetNextItem(-1, LVNI_SELECTED); }), 1);
  });
}

}  // namespace
