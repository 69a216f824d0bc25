/*
 * Shows one place's details in a message dialog and acts on the button pressed. Destination and
 * stop only set `mark` and hand the work to the caller, while the call button dials from here and
 * reports that nothing is left to do.
 */
#include "places/poi_info.h"

#include "frame/message_dlg.h"
#include "places/poi_files.h"
#include "platform/phone.h"
#include "resources/resource.h"

namespace {

// OK, the two extra buttons and cancel.
constexpr int kDetailButtons = 4;
constexpr int kChoiceStop = 0;
constexpr int kChoiceCall = 1;
constexpr char16_t kDetailsFormat[] = u"%s\r\n%s\r\n%s\r\n%s\r\n%s";

}  // namespace

int CPoiInfo::ShowDetails() {
  CMessageDlg dlg;
  dlg.text.Format(kDetailsFormat, line1, line2, addressLine, phone, extra);
  dlg.buttonCount = kDetailButtons;
  dlg.images[CMessageDlg::kOk] = {IDB_POI_DESTINATION_UP, IDB_POI_DESTINATION_DOWN};
  dlg.images[CMessageDlg::kExtra1] = {IDB_POI_STOP_UP, IDB_POI_STOP_DOWN};
  dlg.images[CMessageDlg::kExtra2] = {IDB_POI_CALL_UP, IDB_POI_CALL_DOWN};
  // Leaving without OK keeps `mark` as it was, so read it only after kActOnPoi.
  if (dlg.DoModal() != IDOK) return kNothingToDo;
  switch (dlg.choice) {
    case CMessageDlg::kChoiceOk: mark = kMarkDestination; return kActOnPoi;
    case kChoiceStop: mark = kMarkStop; return kActOnPoi;
    case kChoiceCall: DialPhoneNumber(); return kNothingToDo;
    default: return kNothingToDo;
  }
}

void CPoiInfo::DialPhoneNumber() {
  if (const std::optional<CString> number = kavio::DialableNumber(phone)) platform::RequestPhoneCall(number->ToUtf8());
}
