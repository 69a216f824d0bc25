// The keypad that picks one of the user's contacts by the first letters of its name, and
// then its home or its work address, for the contact lookup.
#pragma once

#include <vector>

#include "address/contact_names.h"
#include "address/keypad_dlg.h"
#include "platform/contact_folder.h"

class CContactNameDlg : public CKeypadDlg {
 public:
  // The outputs: the contact's display name, its street, city, state and postal code, the
  // stored position of the chosen address as point text "y, x" (empty without one), and the
  // no-address flag (1 when the contact has neither a city, a postal code nor a position).
  CContactNameDlg(CWnd* parent, CString* name, CString* street, CString* city, CString* state, CString* postalCode,
                  CString* position, UINT* noAddress);
  ~CContactNameDlg() override;

  // The card chosen, for callers that write back to it.
  platform::ContactId chosen;

 protected:
  BOOL OnInitDialog() override;
  void OnTextChanged() override;
  void OnOK() override;

 private:
  // FALSE when the address choice was cancelled.
  BOOL ReadContactAddress(const platform::ContactId& id);
  void WriteAddress(const platform::ContactAddress& address);
  void OfferCandidates();
  // The message, then the dialog cancels.
  void Leave(LPCTSTR message);
  void TellUnreadableCards();

  platform::ContactFolder folder_;
  kavio::ContactNames list_;
  // Places in list_.names of the names matching the typed text.
  std::vector<size_t> candidates_;

  CString* name_;
  CString* street_;
  CString* city_;
  CString* state_;
  CString* postalCode_;
  CString* position_;
  UINT* noAddress_;
};
