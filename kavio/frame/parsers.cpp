// Small parsers of '!'-separated texts and the point-list helpers that follow them.
#include <cstdint>
#include <limits>

#include "utility.h"

namespace {

bool IsAsciiLetterOrDigit(unsigned char b) {
  return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
}

// atol's reading of a wide text, saturating instead of overflowing.
LONG WideAtol(const CString& text) {
  // Leading blanks and one sign are skipped and reading stops at the first other character, so a
  // text without digits gives 0.
  const std::u16string& s = text.str();
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || (s[i] >= u'\t' && s[i] <= u'\r'))) ++i;
  const bool negative = i < s.size() && s[i] == u'-';
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) ++i;
  int64_t value = 0;
  // The cap is one above the largest LONG so that the smallest stays reachable: "-9999999999"
  // stops at 2147483648 and is negated to -2147483648, while the same digits without the sign give
  // 2147483647.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<LONG>::max()} + 1;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) value = std::min(value * 10 + (s[i] - u'0'), kLimit);
  value = negative ? -value : std::min<int64_t>(value, std::numeric_limits<LONG>::max());
  return static_cast<LONG>(value);
}

// Gives one part more than there are bangs, empty parts included, so callers may use parts[0] even
// for an empty text.
std::vector<CString> SplitAtBangs(const CString& text) {
  std::vector<CString> parts;
  int start = 0;
  for (int bang = text.Find(u'!'); bang >= 0; bang = text.Find(u'!', start)) {
    parts.push_back(text.Mid(start, bang - start));
    start = bang + 1;
  }
  parts.push_back(text.Mid(start));
  return parts;
}

// Sums that wrap like the device's 32-bit arithmetic, without signed overflow.
LONG Wrap(int64_t value) { return static_cast<LONG>(static_cast<uint32_t>(value)); }

}  // namespace

// An empty text passes, since it has no byte to fail.
BOOL IsHouseNumberText(const char* text) {
  for (auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (!IsAsciiLetterOrDigit(*p) && *p != '\\' && *p != '-') return FALSE;
  return TRUE;
}

// Cuts at the first hash and sets both sides even when the result is FALSE: "12#" gives "12" and
// an empty right.
BOOL SplitAtHash(const CString& text, CString& left, CString& right) {
  const int hash = text.Find(u'#');
  if (hash < 0) {
    left = text;
    right.Empty();
    return FALSE;
  }
  left = text.Left(hash);
  right = text.Mid(hash + 1);
  return !left.IsEmpty() && !right.IsEmpty();
}

// Appends to xs and ys without clearing them. "A!10!20!5" leaves "A" in text, adds 10 and 20, and
// drops the unpaired 5.
void ParseNumberPairs(CString& text, std::vector<LONG>& xs, std::vector<LONG>& ys) {
  std::vector<CString> parts = SplitAtBangs(text);
  text = parts[0];
  for (size_t i = 1; i + 1 < parts.size(); i += 2) {
    xs.push_back(WideAtol(parts[i]));
    ys.push_back(WideAtol(parts[i + 1]));
  }
}

// Runs forward in place, adding the already summed predecessor: 100, 5, -3 becomes 100, 105, 102.
void AccumulateDeltas(LONG* xs, LONG* ys, int count) {
  for (int i = 1; i < count; ++i) {
    xs[i] = Wrap(int64_t{xs[i]} + xs[i - 1]);
    ys[i] = Wrap(int64_t{ys[i]} + ys[i - 1]);
  }
}

// The origin enters every element, so deltas have to be summed before this; note that x is
// subtracted from it while y is added.
void ApplyOrigin(LONG* xs, LONG* ys, int count, POINT origin) {
  for (int i = 0; i < count; ++i) {
    xs[i] = Wrap(int64_t{origin.x} - xs[i]);
    ys[i] = Wrap(int64_t{ys[i]} + origin.y);
  }
}

// Missing numbers read as 0, and the result counts parts, not digits: "!!" gives three zeros and
// TRUE.
BOOL ParseThreeNumbers(const CString& text, LONG& a, LONG& b, LONG& c) {
  const std::vector<CString> parts = SplitAtBangs(text);
  LONG* out[] = {&a, &b, &c};
  for (size_t i = 0; i < 3; ++i) *out[i] = i < parts.size() ? WideAtol(parts[i]) : 0;
  return parts.size() >= 3;
}

BOOL ParseFourNumbers(const CString& text, LONG& first, LONG rest[3]) {
  const std::vector<CString> parts = SplitAtBangs(text);
  first = WideAtol(parts[0]);
  for (size_t i = 0; i < 3; ++i) rest[i] = i + 1 < parts.size() ? WideAtol(parts[i + 1]) : 0;
  return parts.size() >= 4;
}

void ParseNameNumberList(const std::vector<CString>& entries, std::vector<CString>* names, std::vector<LONG>& numbers) {
  if (names) names->clear();
  numbers.clear();
  for (const CString& entry : entries) {
    const int bang = entry.Find(u'!');
    if (names) names->push_back(bang < 0 ? CString() : entry.Left(bang));
    // Without a bang, Mid(0) reads the whole entry as the number. An empty entry gives -1, but
    // "A!" gives 0.
    numbers.push_back(entry.IsEmpty() ? -1 : WideAtol(entry.Mid(bang + 1)));
  }
}
