// The card text of the contact folder: a reader and a writer of vCard files over bytes, so
// that the folder and the fuzz target share one implementation and neither needs a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/contact_folder.h"

namespace platform::vcard {

// A byte range of the file text, [first, second).
using Range = std::pair<size_t, size_t>;

// Every card of a file's text, in order: the fields with `id.card` set (`id.file` empty).
// Cards that do not end, exceed the property cap, are not of version 3.0 or 4.0, or hold an
// owned property in an encoding other than plain text are read but marked not writable.
std::vector<Contact> ReadCards(std::string_view text);

// The text with card `index` holding `updated`'s owned fields. Properties whose value did not
// change keep their lines; a changed one is rewritten with its group, name, parameters and
// the parts the program does not own; a missing one is added before END. Nothing when the
// card is missing or not writable.
std::optional<std::string> WriteOwnedFields(std::string_view text, int index, const Contact& updated);

// The lines of card `index`'s owned properties (each with its folds and line end): what a
// write may change. Everything outside them stays as it was, save additions before END.
std::vector<Range> OwnedLines(std::string_view text, int index);

// A new card of version 3.0 with the given UID and the owned fields that are set.
std::string NewCard(const Contact& contact, std::string_view uid);

// One logical line folded at 75 octets, never inside a UTF-8 sequence; each line ends CRLF.
std::string FoldLine(std::string_view line);

// What a text reads back as once stored: line breaks become "\n", NUL and unpaired
// surrogates U+FFFD.
std::u16string StoredText(std::u16string_view text);

}  // namespace platform::vcard
