/*
 * Implements the string class over a std::u16string, so lengths and positions count UTF-16 units,
 * not whole characters. Null text arguments pass through View and act as empty strings. The
 * cutting methods return new strings and clamp their ranges, the searches return -1 when nothing
 * is found, and the Make and Trim methods change the string in place and return it for chaining.
 * After writing through GetBuffer, call ReleaseBuffer to set the real length.
 */
#include "platform/cstring.h"

#include <algorithm>

#include "platform/text.h"

namespace {

constexpr char16_t kLatin1UpperFirst = 0xC0;
constexpr char16_t kLatin1LowerFirst = 0xE0;
constexpr char16_t kLatin1LowerLast = 0xFE;
// The multiplication and division signs sit among the Latin-1 letters but have no case, so the
// conversions exclude them.
constexpr char16_t kLatin1Multiply = 0xD7;
constexpr char16_t kLatin1Divide = 0xF7;
constexpr char16_t kLatin1CaseOffset = kLatin1LowerFirst - kLatin1UpperFirst;

bool IsSpace(char16_t ch) { return ch == u' ' || (ch >= u'\t' && ch <= u'\r'); }

std::u16string_view View(const char16_t* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

// Covers ASCII and Latin-1 only: 0xE9 becomes 0xC9. 0xFF stays as it is, because its capital,
// U+0178, lies outside Latin-1.
char16_t UpperCase(char16_t ch) {
  if (ch >= u'a' && ch <= u'z') return static_cast<char16_t>(ch - (u'a' - u'A'));
  if (ch >= kLatin1LowerFirst && ch <= kLatin1LowerLast && ch != kLatin1Divide)
    return static_cast<char16_t>(ch - kLatin1CaseOffset);
  return ch;
}

char16_t LowerCase(char16_t ch) {
  if (ch >= u'A' && ch <= u'Z') return static_cast<char16_t>(ch + (u'a' - u'A'));
  if (ch >= kLatin1UpperFirst && ch < kLatin1LowerFirst && ch != kLatin1Multiply)
    return static_cast<char16_t>(ch + kLatin1CaseOffset);
  return ch;
}

char16_t FoldCase(char16_t ch) { return LowerCase(ch); }

CString CString::FromUtf8(std::string_view text) { return CString(platform::Utf8ToUtf16(text)); }

std::string CString::ToUtf8() const { return platform::Utf16ToUtf8(s_); }

// Orders by code unit value, not by dictionary rules, and reduces the result to -1, 0 or 1.
int CString::Compare(const char16_t* text) const { return Sign(std::u16string_view(s_).compare(View(text))); }

// Compares the folded common part first; if that is equal, the shorter string sorts first, so "ab"
// against "ABC" gives -1.
int CString::CompareNoCase(const char16_t* text) const {
  const std::u16string_view other = View(text);
  const size_t n = std::min(s_.size(), other.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t a = FoldCase(s_[i]);
    const char16_t b = FoldCase(other[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return Sign(static_cast<int>(s_.size()) - static_cast<int>(other.size()));
}

CString CString::Left(int count) const {
  return CString(s_.substr(0, static_cast<size_t>(std::clamp(count, 0, GetLength()))));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  first = std::clamp(first, 0, GetLength());
  // Limited by what is left after the clamped start: Mid(4, 10) of "abcdef" gives "ef".
  // Subtracting avoids the overflow that first + count could cause.
  count = std::clamp(count, 0, GetLength() - first);
  return CString(s_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
  count = std::clamp(count, 0, GetLength());
  return CString(s_.substr(s_.size() - static_cast<size_t>(count)));
}

// When every character is in the set, the search gives npos and substr keeps the whole string. An
// empty set yields an empty string.
CString CString::SpanIncluding(const char16_t* set) const {
  const size_t end = s_.find_first_not_of(View(set));
  return CString(s_.substr(0, end));
}

// An empty set stops nothing, so the whole string comes back.
CString CString::SpanExcluding(const char16_t* set) const {
  const size_t end = s_.find_first_of(View(set));
  return CString(s_.substr(0, end));
}

int CString::Find(char16_t ch, int start) const {
  if (start < 0 || start > GetLength()) return -1;
  const size_t at = s_.find(ch, static_cast<size_t>(start));
  return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char16_t* sub, int start) const {
  // The check comes before the cast, which would turn a negative start into a huge one. A start
  // equal to the length is allowed: an empty `sub` is found there.
  if (start < 0 || start > GetLength()) return -1;
  const size_t at = s_.find(View(sub), static_cast<size_t>(start));
  return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char16_t ch) const {
  const size_t at = s_.rfind(ch);
  return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(const char16_t* set) const {
  const size_t at = s_.find_first_of(View(set));
  return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

CString& CString::MakeUpper() {
  for (char16_t& ch : s_) ch = UpperCase(ch);
  return *this;
}

CString& CString::MakeLower() {
  for (char16_t& ch : s_) ch = LowerCase(ch);
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(s_.begin(), s_.end());
  return *this;
}

CString& CString::TrimLeft() {
  s_.erase(s_.begin(), std::find_if_not(s_.begin(), s_.end(), IsSpace));
  return *this;
}

CString& CString::TrimLeft(char16_t ch) {
  // A zero `ch` makes an empty set, which trims nothing.
  const char16_t set[] = {ch, 0};
  return TrimLeft(set);
}

CString& CString::TrimLeft(const char16_t* set) {
  // If only characters of the set are present the search gives npos, and std::min turns that into
  // erasing everything.
  s_.erase(0, std::min(s_.find_first_not_of(View(set)), s_.size()));
  return *this;
}

CString& CString::TrimRight() {
  // base() of the reverse iterator points just past the last character kept.
  s_.erase(std::find_if_not(s_.rbegin(), s_.rend(), IsSpace).base(), s_.end());
  return *this;
}

CString& CString::TrimRight(char16_t ch) {
  const char16_t set[] = {ch, 0};
  return TrimRight(set);
}

CString& CString::TrimRight(const char16_t* set) {
  const size_t last = s_.find_last_not_of(View(set));
  s_.erase(last == std::u16string::npos ? 0 : last + 1);
  return *this;
}

int CString::Replace(char16_t from, char16_t to) {
  int count = 0;
  for (char16_t& ch : s_) {
    if (ch == from) {
      ch = to;
      ++count;
    }
  }
  return count;
}

// The search resumes behind the inserted text, so a replacement containing `from` is not replaced
// again: "a" to "aa" turns "aba" into "aabaa" and returns 2. An empty `from` is refused, as it
// would match everywhere.
int CString::Replace(const char16_t* from, const char16_t* to) {
  const std::u16string_view old = View(from);
  const std::u16string_view replacement = View(to);
  if (old.empty()) return 0;
  int count = 0;
  for (size_t at = s_.find(old); at != std::u16string::npos; at = s_.find(old, at + replacement.size())) {
    s_.replace(at, old.size(), replacement);
    ++count;
  }
  return count;
}

int CString::Remove(char16_t ch) {
  const size_t before = s_.size();
  std::erase(s_, ch);
  return static_cast<int>(before - s_.size());
}

int CString::Insert(int index, char16_t ch) {
  s_.insert(static_cast<size_t>(std::clamp(index, 0, GetLength())), 1, ch);
  return GetLength();
}

int CString::Insert(int index, const char16_t* text) {
  s_.insert(static_cast<size_t>(std::clamp(index, 0, GetLength())), View(text));
  return GetLength();
}

int CString::Delete(int index, int count) {
  // An index outside the string changes nothing; erase itself cuts a count that runs past the end.
  if (index >= 0 && index < GetLength() && count > 0) s_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  return GetLength();
}

// Only ever grows the string, filling with zeros, and the length stays at the grown size until
// ReleaseBuffer. Changing the string in between can invalidate the pointer.
char16_t* CString::GetBuffer(int minLength) {
  if (minLength > GetLength()) s_.resize(static_cast<size_t>(minLength));
  return s_.data();
}

char16_t* CString::GetBufferSetLength(int length) {
  s_.resize(static_cast<size_t>(std::max(length, 0)));
  return s_.data();
}

// A negative length means up to the first zero: "abc" written into a buffer of 260 leaves length
// 3.
void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    s_.resize(std::char_traits<char16_t>::length(s_.c_str()));
  } else {
    s_.resize(static_cast<size_t>(newLength));
  }
}
