// Query values, encoded so that no user text can end a value or add a key.
#include "places/query_text.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char16_t kLowByte = 0xFF;

// Compares plain ASCII ranges, so the outcome does not depend on the locale.
bool IsUnreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-' ||
         byte == '.' || byte == '_' || byte == '~';
}

}  // namespace

std::string QueryValue(std::string_view narrow) {
  std::string encoded;
  encoded.reserve(narrow.size());
  for (char ch : narrow) {
    // Made unsigned so that bytes from 0x80 up give table indexes from 0 to 15: 0xE9 becomes "%E9"
    // and a space "%20".
    const auto byte = static_cast<unsigned char>(ch);
    if (IsUnreserved(byte)) {
      encoded += ch;
    } else {
      encoded += '%';
      encoded += kHexDigits[byte >> 4];
      encoded += kHexDigits[byte & 0x0F];
    }
  }
  return encoded;
}

std::string QueryValue(const CString& value) {
  std::string narrow;
  narrow.reserve(static_cast<size_t>(value.GetLength()));
  // Narrowing comes before encoding, so each character yields one byte and at most one escape.
  for (char16_t ch : value.str()) narrow += static_cast<char>(ch & kLowByte);
  return QueryValue(std::string_view(narrow));
}
