/*
 * Prepares contact names for a pick list and for place fields. SortContactNames builds two
 * parallel lists, and ContactRows uses them to get from a candidate's place to its contact. Both
 * calls need the same contacts in the same order, since only indices are stored.
 */
#include "address/contact_names.h"

#include <algorithm>
#include <numeric>

namespace kavio {

namespace {

constexpr char16_t kFieldSeparator = u'!';
constexpr char16_t kBlank = u' ';
constexpr const char16_t* kCityAfter = u", ";

// Looks only at adjacent names, which suffices because the list is sorted.
bool HasEqualNeighbour(const std::vector<CString>& names, size_t at) {
  return (at > 0 && names[at - 1] == names[at]) || (at + 1 < names.size() && names[at + 1] == names[at]);
}

const CString& CityOf(const platform::Contact& contact) {
  return contact.home.city.IsEmpty() ? contact.work.city : contact.home.city;
}

// A card's text on one line: its line breaks and tabs as blanks.
CString SingleLine(CString text) {
  for (const char16_t control : {u'\n', u'\r', u'\t'}) text.Replace(control, kBlank);
  return text;
}

}  // namespace

ContactNames SortContactNames(std::span<const platform::Contact> contacts) {
  ContactNames list;
  list.contacts.resize(contacts.size());
  std::iota(list.contacts.begin(), list.contacts.end(), size_t{0});
  // Sorts indices, not contacts: names "B", "A" give contacts {1, 0}. Equal names keep their
  // incoming order.
  std::stable_sort(list.contacts.begin(), list.contacts.end(),
                   [&](size_t a, size_t b) { return contacts[a].fileAs < contacts[b].fileAs; });
  list.names.reserve(contacts.size());
  for (size_t contact : list.contacts) list.names.push_back(contacts[contact].fileAs);
  return list;
}

std::vector<CString> ContactRows(const ContactNames& list, std::span<const platform::Contact> contacts,
                                 std::span<const size_t> candidates) {
  std::vector<CString> rows;
  rows.reserve(candidates.size());
  for (size_t at : candidates) {
    CString row = SingleLine(list.names[at]);
    const CString& city = CityOf(contacts[list.contacts[at]]);
    // Two cards named "Ann" become "Ann, Boston" and "Ann, Denver"; a card without a city stays
    // "Ann".
    if (HasEqualNeighbour(list.names, at) && !city.IsEmpty()) row += CString(kCityAfter) + city;
    rows.push_back(row);
  }
  return rows;
}

CString PlaceFieldText(CString text) {
  // "A!B" becomes "A B", so the text cannot add a field separator.
  text.Replace(kFieldSeparator, kBlank);
  return SingleLine(text);
}

}  // namespace kavio
