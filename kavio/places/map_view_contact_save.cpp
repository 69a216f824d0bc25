// The save menu's "Save to Contact", and a found position kept in its contact.
#include "address/on_screen_keyboard.h"
#include "frame/map_view.h"
#include "places/contact_store.h"

namespace {

constexpr LPCTSTR kNameTitle = u"Outlook Contacts";
constexpr LPCTSTR kNoName = u"<No-Name>";

}  // namespace

void CMapView::SaveAsContact(const CString& label) {
  CContactStore store;
  store.ParseLabel(label);
  CTextEntryDlg& entry = address.textEntry;
  if (entry.Ask({.title = kNameTitle}) != IDOK) return;
  // Blanks alone name nobody either.
  store.name = CString(entry.text).Trim().IsEmpty() ? CString(kNoName) : entry.text;
  if (!store.Logon()) return;
  store.SaveContact();
  store.Logoff();
}

BOOL CMapView::StoreContactPosition(int32_t x, int32_t y, const CString& contact, const CString& addressText) {
  return CContactPositionWriter().StorePosition(y, x, contact, addressText);
}
