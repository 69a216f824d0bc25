#include "address/letter_candidates.h"

#include <array>
#include <cstddef>

namespace kavio {

namespace {

constexpr int kFoldRowLength = 7;
constexpr int kFoldRowCount = 5;
constexpr size_t kLatin1Size = 256;
constexpr size_t kFromFifthStart = 4;
constexpr char16_t kFieldEnd = u'!';

}  // namespace

// Row order and the odd entries (Æ under E, Ý and µ under U, the padding E and I) are what
// stored name lists were folded with; keep them as they stand.
const char16_t AccentFoldTable[36] =
    u"A\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5"
    u"E\u00C8\u00C9\u00CA\u00CB\u00C6E"
    u"I\u00CC\u00CD\u00CE\u00CFII"
    u"O\u00D2\u00D3\u00D4\u00D5\u00D6\u00D8"
    u"U\u00D9\u00DA\u00DB\u00DC\u00DD\u00B5";

char16_t FoldAccent(char16_t ch) {
  for (int row = 0; row < kFoldRowCount; ++row) {
    const char16_t* entries = AccentFoldTable + row * kFoldRowLength;
    for (int i = 1; i < kFoldRowLength; ++i)
      if (entries[i] == ch) return entries[0];
  }
  return ch;
}

namespace {

using FoldLookup = std::array<char16_t, kLatin1Size>;

FoldLookup MakeFoldLookup() {
  FoldLookup lookup{};
  for (size_t ch = 0; ch < kLatin1Size; ++ch) lookup[ch] = FoldAccent(UpperCase(static_cast<char16_t>(ch)));
  return lookup;
}

}  // namespace

char16_t UpperFolded(char16_t ch) {
  static const FoldLookup lookup = MakeFoldLookup();
  return ch < kLatin1Size ? lookup[ch] : ch;
}

namespace {

// The first `count` characters of the compared part of a name, fewer where the part ends:
// mode 1 skips a four-character prefix (a name no longer than it has an empty part), modes 1
// and 2 stop at the first '!' after it. Only the characters taken are searched, so a long
// name costs no more than a short one.
std::u16string_view FieldHead(std::u16string_view name, NameField field, size_t count) {
  if (field == NameField::kFromFifth) {
    if (name.size() <= kFromFifthStart) return {};
    name.remove_prefix(kFromFifthStart);
  }
  name = name.substr(0, count);
  if (field != NameField::kWhole) name = name.substr(0, name.find(kFieldEnd));
  return name;
}

// The letter index a name continues the typed text with, or -1 when it does not continue it.
int ContinuingLetter(std::u16string_view typed, std::u16string_view name, NameField field) {
  const size_t length = typed.size();
  const std::u16string_view head = FieldHead(name, field, length + 1);
  if (head.size() <= length) return -1;
  for (size_t i = 0; i < length; ++i)
    if (UpperFolded(head[i]) != typed[i]) return -1;
  const char16_t next = UpperFolded(head[length]);
  return next >= u'A' && next <= u'Z' ? next - u'A' : -1;
}

}  // namespace

std::bitset<kLetterCount> LettersContinuing(std::u16string_view typed, std::span<const CString> names,
                                            NameField field) {
  std::bitset<kLetterCount> letters;
  for (const CString& name : names) {
    const int letter = ContinuingLetter(typed, name.str(), field);
    if (letter < 0) continue;
    letters.set(static_cast<size_t>(letter));
    if (letters.all()) break;
  }
  return letters;
}

}  // namespace kavio
