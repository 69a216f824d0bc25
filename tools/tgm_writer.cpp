/*
 * Builds a container in memory from the headers and metadata of its member files, which the
 * caller's loader supplies. Each file becomes one entry, gathered in a member list or a layer list
 * while the rectangles are united and the entries counted. The container header is filled only
 * after that loop, because the start of the layer list depends on the size of the member list.
 */
#include <algorithm>
#include <cstring>

#include "tgx_writer.h"

namespace tgxwrite {

namespace {

constexpr size_t kContainerHeaderBytes = 96;
// The last fixed field is the u16 at 645, so the copied header bytes begin at 647.
constexpr size_t kEntryFixedBytes = 647;
constexpr size_t kMemberHeaderCopy = 126;

// The readers do no range check, so callers must first make sure that the file holds a whole
// header.
uint32_t get16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
int32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Copies at most width - 1 bytes into a field that is already zero, so a terminator always
// remains. A width of 4 keeps three characters.
void putText(std::vector<uint8_t>& b, size_t at, const std::string& s, size_t width) {
  std::memcpy(b.data() + at, s.data(), std::min(s.size(), width - 1));
}

// The value of a metadata line whose first five characters match key's.
std::string metadataValue(const std::vector<uint8_t>& file, const char* key) {
  if (file.size() < kMemberHeaderCopy) return {};
  const size_t start = get16(file, 24), length = get16(file, 26);
  // A metadata block that runs past the end of the file is treated as having no value.
  if (start + length > file.size()) return {};
  size_t pos = start;
  while (pos < start + length) {
    size_t end = pos;
    while (end < start + length && file[end] != 0) ++end;
    const std::string line(file.begin() + pos, file.begin() + end);
    const size_t colon = line.find(':');
    // Five bytes of key are read, so a key must be at least that long. The value starts after the
    // first colon and may itself hold further colons.
    if (colon != std::string::npos && line.compare(0, 5, key, 5) == 0) {
      size_t v = colon + 1;
      if (v < line.size() && line[v] == ' ') ++v;
      return line.substr(v);
    }
    pos = end + 1;
  }
  return {};
}

}  // namespace

// The output is reset before the first member loads, so its contents mean something only when the
// result is true.
bool buildTgm(const ContainerSpec& mapDesc, const FileLoader& load, std::vector<uint8_t>* out, std::string* error) {
  std::vector<uint8_t>& b = *out;
  b.assign(kContainerHeaderBytes, 0);
  Rect rect{};
  bool anyRect = false;
  uint32_t members = 0, layers = 0;
  std::vector<uint8_t> memberEntries, layerEntries;
  for (const MemberSpec& m : mapDesc.members) {
    std::vector<uint8_t> file;
    // The comma operator stores the message and then yields false as the return value.
    if (!load(m.path, &file)) return *error = "cannot read member " + m.path, false;
    if (file.size() < kMemberHeaderCopy) return *error = "member " + m.path + " has no Tgx header", false;
    const Rect r{get32(file, 8), get32(file, 12), get32(file, 16), get32(file, 20)};
    // The first rectangle seeds the union. Starting from zeros would pull the origin into a map
    // that lies wholly elsewhere.
    if (!anyRect) rect = r;
    rect = Rect{std::min(rect.x0, r.x0), std::min(rect.y0, r.y0), std::max(rect.x1, r.x1), std::max(rect.y1, r.y1)};
    anyRect = true;
    const size_t copy = m.isLayer ? 0 : kMemberHeaderCopy;
    std::vector<uint8_t> e(kEntryFixedBytes + copy, 0);
    e[0] = m.kind;
    put32(e, 1, m.layerValue);
    putText(e, 5, m.path, 256);
    putText(e, 261, metadataValue(file, "TGX Compile"), 101);
    putText(e, 362, metadataValue(file, "FILENAME"), 256);
    putText(e, 618, metadataValue(file, "ENCODING"), 21);
    putText(e, 639, metadataValue(file, "Default Language"), 4);
    put16(e, 643, m.permanentId);
    put16(e, 645, static_cast<uint32_t>(copy));
    std::copy(file.begin(), file.begin() + copy, e.begin() + kEntryFixedBytes);
    std::vector<uint8_t>& list = m.isLayer ? layerEntries : memberEntries;
    list.insert(list.end(), e.begin(), e.end());
    ++(m.isLayer ? layers : members);
  }
  // Both counts are stored in 16 bits, and put16 would silently drop the higher ones.
  if (members > 0xffff || layers > 0xffff) return *error = "too many entries", false;
  const Rect r = mapDesc.rect ? *mapDesc.rect : rect;
  put32(b, 21, static_cast<uint32_t>(r.x0));
  put32(b, 25, static_cast<uint32_t>(r.y0));
  put32(b, 29, static_cast<uint32_t>(r.x1));
  put32(b, 33, static_cast<uint32_t>(r.y1));
  put32(b, 57, members ? static_cast<uint32_t>(kContainerHeaderBytes) : 0);
  put16(b, 65, members);
  // Layers follow directly after the members. One member entry takes 647 + 126 = 773 bytes, which
  // puts the layer list at 96 + 773 = 869. An empty list gets offset 0.
  put32(b, 67, layers ? static_cast<uint32_t>(kContainerHeaderBytes + memberEntries.size()) : 0);
  put16(b, 75, layers);
  b[77] = mapDesc.mapLayers;
  b.insert(b.end(), memberEntries.begin(), memberEntries.end());
  b.insert(b.end(), layerEntries.begin(), layerEntries.end());
  return true;
}

}  // namespace tgxwrite
