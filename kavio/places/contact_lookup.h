// The texts of a contact's lookup: the found-place text its address gives and the street
// text the street pickers start from.
#pragma once

#include "platform/cstring.h"

namespace kavio {

// What the contact dialog hands on: the name, the address fields and the kept position as
// point text ("y, x", empty without one).
struct ContactAddressText {
  CString name, street, city, state, postalCode, position;
};

// "<street or name>!<city>, <state> <postal code>!!", each of city and state with its
// separator only when present.
CString ContactPlaceText(const ContactAddressText& contact);

// The street name, then a blank and the street type when there is one, then ", " and the
// direction when there are both ("MAIN ST, N").
CString PickerStreetText(const CString& name, const CString& type, const CString& direction);

}  // namespace kavio
