/*
 * Joins address fields into single texts, leaving out the separators of absent cities, states and
 * street types.
 */
#include "places/contact_lookup.h"

namespace kavio {

CString ContactPlaceText(const ContactAddressText& contact) {
  CString text = (contact.street.IsEmpty() ? contact.name : contact.street) + u"!";
  if (!contact.city.IsEmpty()) text += contact.city + u", ";
  if (!contact.state.IsEmpty()) text += contact.state + u" ";
  return text + contact.postalCode + u"!!";
}

CString PickerStreetText(const CString& name, const CString& type, const CString& direction) {
  CString text = name;
  // A direction without a type is dropped: "MAIN" with "N" stays "MAIN".
  if (type.IsEmpty()) return text;
  text += u" " + type;
  if (!direction.IsEmpty()) text += u", " + direction;
  return text;
}

}  // namespace kavio
