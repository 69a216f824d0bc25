// The metadata block of a Tgx file: NUL-separated "key: value" lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace geodex {

enum MetadataKey { kMetaFileName, kMetaCompile, kMetaEncoding, kMetaLanguage, kMetaKeyCount };

// The key texts; a line is taken for a key when its first five characters
// agree with the key's.
extern const char* const kMetadataKeyNames[kMetaKeyCount];

struct Metadata {
  bool loaded = false;
  std::vector<std::string> lines;
  bool present[kMetaKeyCount] = {};
  std::string values[kMetaKeyCount];

  const char* value(MetadataKey key) const { return present[key] ? values[key].c_str() : nullptr; }
  void setValue(MetadataKey key, std::string text) {
    present[key] = true;
    values[key] = std::move(text);
  }
};

// Splits the block into lines (an unterminated last line ends at the block's
// end) and picks the four values; the first matching line wins.
Metadata parseMetadata(const uint8_t* block, size_t length);

}  // namespace geodex
