// "My Friends": the map centred on a friend whose position the sharing service sent.
#include <algorithm>
#include <vector>

#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/pick_list_dlg.h"

namespace {

constexpr LPCTSTR kSelectFriendsTitle = u"Select Friends";

// A zero in either coordinate counts as no position, so such a friend is never listed.
bool IsKnown(const POINT& p) { return p.x != 0 && p.y != 0; }

}  // namespace

void CMapView::OnMyFriends() {
  const CMainFrame* frame = GetMainFrame();
  const FriendTable& table = frame->friends;
  if (table.selectedCount < 1) return;
  std::vector<int> shown;
  std::vector<CString> names;
  const int count = std::min(frame->friendCount, kMaxFriends);
  // Selected friends without a position are skipped and don't count towards selectedCount, which
  // only ends the scan early.
  for (int i = 0; i < count && static_cast<int>(shown.size()) < table.selectedCount; ++i) {
    if (!table.selected[i] || !IsKnown(table.positions[i])) continue;
    // Rows and friend indexes differ once someone is skipped: with friends 0 and 3 listed, row 1
    // leads back through shown to positions[3].
    shown.push_back(i);
    names.push_back(frame->friendNames[i]);
  }
  if (shown.empty()) return;
  const int chosen = PickListRow(nullptr, kSelectFriendsTitle, names);
  if (chosen == CPickListDlg::kNoChoice) return;
  const POINT& at = table.positions[shown[static_cast<size_t>(chosen)]];
  followGps = 0;
  ShowInUncovered(at.x, at.y);
  Redraw();
}
