// Which letter keys continue at least one name of a list: the keyboard of every dialog
// that chooses from names enables only those. Plain functions, so that the region search
// and the pickers share the accent folding and tests reach them without the toolkit.
#pragma once

#include <bitset>
#include <span>
#include <string_view>

#include "platform/cstring.h"

namespace kavio {

inline constexpr int kLetterCount = 26;

// Five rows of seven characters: a plain vowel, then the six characters that fold to it.
// Latin-1, so that 8-bit names widened byte to character look up directly.
extern const char16_t AccentFoldTable[36];

// The plain vowel a character of the table folds to; any other character unchanged.
char16_t FoldAccent(char16_t ch);

// Upper case and accent folding in one step, by one lookup for every Latin-1 character, so
// that filters running on each key over whole name lists stay cheap; other characters unchanged.
char16_t UpperFolded(char16_t ch);

// Which part of a name the typed text is compared with.
enum class NameField {
  kFromFifth = 1,   // from the fifth character up to the first '!'
  kBeforeBang = 2,  // before the first '!'
  kWhole = 3,       // the whole name
};

// Letters 'A' (bit 0) to 'Z' (bit 25) that some name continues with after the typed text.
// A name's field is upper-cased and its first typed-length characters, folded, must equal
// the typed text; the next character, folded, chooses the letter. A field too short to hold
// the typed text, or ending right after it, enables nothing.
std::bitset<kLetterCount> LettersContinuing(std::u16string_view typed, std::span<const CString> names, NameField field);

}  // namespace kavio
