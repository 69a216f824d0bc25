/*
 * Cuts a metadata block into lines, keeps them all and picks out the values of the known keys.
 * Lines and values are copies, so the block may be reused once parseMetadata returns.
 */
#include "metadata.h"

#include <cstring>

namespace geodex {

const char* const kMetadataKeyNames[kMetaKeyCount] = {"FILENAME", "TGX Compile", "ENCODING", "Default Language"};

namespace {

constexpr size_t kKeyMatchChars = 5;

void takeValue(Metadata& meta, const std::string& line) {
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return;
  for (int key = 0; key < kMetaKeyCount; ++key) {
    // The length test keeps memcmp inside a line shorter than the compared prefix.
    if (meta.present[key] || line.size() < kKeyMatchChars) continue;
    if (std::memcmp(line.data(), kMetadataKeyNames[key], kKeyMatchChars) != 0) continue;
    // "FILENAME: a.map" gives "a.map"; one leading space is dropped, further ones stay in the
    // value.
    size_t start = colon + 1;
    if (start < line.size() && line[start] == ' ') ++start;
    meta.setValue(static_cast<MetadataKey>(key), line.substr(start));
    return;
  }
}

}  // namespace

Metadata parseMetadata(const uint8_t* block, size_t length) {
  Metadata meta;
  meta.loaded = true;
  size_t pos = 0;
  while (pos < length) {
    const void* nul = std::memchr(block + pos, 0, length - pos);
    const size_t end = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - block) : length;
    meta.lines.emplace_back(reinterpret_cast<const char*>(block + pos), end - pos);
    takeValue(meta, meta.lines.back());
    pos = end + 1;
  }
  return meta;
}

}  // namespace geodex
