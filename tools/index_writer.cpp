#include "index_writer.h"

#include <cstdio>

namespace inxwrite {

namespace {

constexpr int kLengthDigits = 20;
constexpr uint8_t kStoreAdd = 0x80;
constexpr uint8_t kOffsetXor = 0x9D;
constexpr char kSeparator = '!';

bool plainField(const std::string& text) { return text.find_first_of("!#") == std::string::npos; }

// The header text for a given header length, whose empty tables both start
// (and end) right behind the header.
std::string headerText(const IndexHeader& h, size_t length, std::vector<std::pair<size_t, size_t>>* offsetFields) {
  char number[kLengthDigits + 1];
  std::snprintf(number, sizeof number, "%0*zu", kLengthDigits, length);
  std::string text = std::string(number) + kSeparator + h.version + kSeparator + std::to_string(h.centreY) + ' ' +
                     std::to_string(h.centreX) + kSeparator + h.areaName + kSeparator + kSeparator;
  const std::string tableOffset = std::to_string(length);
  offsetFields->clear();
  for (int field = 5; field <= 8; ++field) {  // city start, city end, postal-code start, postal-code end
    offsetFields->emplace_back(text.size(), tableOffset.size());
    text += tableOffset + kSeparator;
  }
  return text;
}

}  // namespace

bool buildIndex(const IndexHeader& header, std::vector<uint8_t>* out, std::string* error) {
  if (header.areaName.empty()) return *error = "the area name is empty", false;
  if (!plainField(header.areaName) || !plainField(header.version))
    return *error = "a header field holds a separator", false;
  // The length counts its own digits; settle it by trying until it holds.
  std::vector<std::pair<size_t, size_t>> offsets;
  size_t length = 0;
  std::string text;
  do {
    text = headerText(header, length = text.size(), &offsets);
  } while (text.size() != length);
  for (const auto& [at, count] : offsets)
    for (size_t i = at; i < at + count; ++i) text[i] = static_cast<char>(text[i] ^ kOffsetXor);
  out->clear();
  for (char c : text) {
    const auto stored = static_cast<uint8_t>(static_cast<uint8_t>(c) + kStoreAdd);
    if (stored == 0) return *error = "a text byte 0x80 cannot be stored", false;
    out->push_back(stored);
  }
  return true;
}

}  // namespace inxwrite
