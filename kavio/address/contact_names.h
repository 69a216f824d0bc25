// The names the contact dialog lists and the rows it shows for them: every contact's display
// name, sorted, with the contact's place in the folder's list kept beside it, so that two
// contacts of one name stay two choices. Plain functions, reached without the toolkit.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/contact_folder.h"

namespace kavio {

struct ContactNames {
  std::vector<CString> names;    // ascending by code units; equal names in the folder's order
  std::vector<size_t> contacts;  // beside each name: its contact's place in the folder's list
};

ContactNames SortContactNames(std::span<const platform::Contact> contacts);

// The pick list's rows for the candidates (places in `list.names`). A name equal to its
// neighbour's in the list is followed by ", " and its contact's home city, else its work
// city, so that the rows of equal names can be told apart. Line breaks show as blanks.
std::vector<CString> ContactRows(const ContactNames& list, std::span<const platform::Contact> contacts,
                                 std::span<const size_t> candidates);

// A contact's text as the found-place text carries it: that text's fields are split at '!',
// and the places kept from it are one line each, so a '!' or a line break of the contact
// becomes a blank.
CString PlaceFieldText(CString text);

}  // namespace kavio
