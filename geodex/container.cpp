// Opening the members and layers of a Tgm map container.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "container_format.h"
#include "guard.h"
#include "handle.h"
#include "map_file.h"
#include "open.h"

namespace geodex {

namespace {

constexpr uint32_t kMemberReadBytes = kMemberEntryFixedBytes + 126;
constexpr uint32_t kLayerReadBytes = kMemberEntryFixedBytes + 4;

// Member paths are relative to the container's folder.
std::string memberPath(const char* containerPath, const std::string& member) {
  const char* slash = std::strrchr(containerPath, '/');
  if (!slash || member.empty() || member[0] == '/') return member;
  return std::string(containerPath, slash + 1) + member;
}

// Adds one member as a source of handle; refused members are skipped. False
// when memory ran out.
bool addMember(Geodexer* handle, const char* containerPath, std::unique_ptr<MemberDescriptor> member) {
  const std::string path = memberPath(containerPath, member->path);
  if (!mapPathFits(path.c_str())) return true;
  TgxMapFile* file = addMapFile(handle, path.c_str(), handle->sourceCount);
  if (!file) return false;
  MemberDescriptor* kept = member.get();
  const int32_t before = handle->sourceCount;
  // The header copy is not needed once the source has parsed it; a refused
  // member's descriptor is gone with its source.
  const int32_t added = addSource(handle, NewSource{file, nullptr, nullptr, std::move(member)});
  if (added > before) kept->header.clear();
  return added != GEODEX_ERR_MEMORY;
}

// Walks count entries from offset, each read as readBytes; every entry (or,
// with a layer kind, the entries of that kind) becomes a member of target.
// False when memory ran out.
bool walkEntries(Geodexer* target, std::FILE* file, const char* path, uint64_t offset, uint32_t count,
                 uint32_t readBytes, const uint8_t* layerKind) {
  for (uint32_t i = 0; i < count && offset <= INT32_MAX; ++i) {
    uint8_t* bytes = nullptr;
    const int32_t got =
        readTgmFile(target, file, static_cast<int32_t>(offset), static_cast<int32_t>(readBytes), &bytes);
    if (got < static_cast<int32_t>(kMemberEntryFixedBytes)) return true;
    auto entry = std::make_unique<MemberDescriptor>(parseMemberEntry(bytes, static_cast<size_t>(got)));
    offset += kMemberEntryFixedBytes + entry->headerLength;
    if (layerKind) {
      if (entry->kind != *layerKind) continue;
      target->resolution = static_cast<int32_t>(entry->layerValue);
    }
    if (!addMember(target, path, std::move(entry))) return false;
  }
  return true;
}

std::FILE* openContainer(const char* path) {
  errno = 0;
  return path[0] ? std::fopen(path, "rb") : nullptr;
}

// Why openContainer gave no file: -3 when the C library ran out of memory
// for it, else -9.
int32_t containerError() { return errno == ENOMEM ? GEODEX_ERR_MEMORY : GEODEX_ERR_CONTAINER; }

void finishContainer(Geodexer* handle, std::FILE* file) {
  std::fclose(file);
  handle->rect = handle->container.rect;
  handle->block.empty();
}

// Walks the entries as walkEntries does and closes the container: true, or
// false when memory ran out, with every source the walk added closed again.
bool openEntries(Geodexer* target, std::FILE* file, uint64_t offset, uint32_t count, uint32_t readBytes,
                 const uint8_t* layerKind) {
  const int32_t before = target->sourceCount;
  const int32_t lowLevel = target->lowLevel, highLevel = target->highLevel;
  bool complete = false;
  try {
    complete = walkEntries(target, file, target->datasetPath, offset, count, readBytes, layerKind);
  } catch (const std::bad_alloc&) {
  }
  finishContainer(target, file);
  if (complete) return true;
  dropSourcesFrom(target, before);
  target->lowLevel = lowLevel;
  target->highLevel = highLevel;
  target->containerOpen = 0;
  return false;
}

}  // namespace

}  // namespace geodex

using namespace geodex;

extern "C" {

int32_t GeodexerAssociateDataset(Geodexer* handle, const char* path) {
  if (!handleIsValid(handle)) return 1;
  if (!path) return fail(handle, GEODEX_ERR_ARGUMENT);
  std::snprintf(handle->datasetPath, sizeof handle->datasetPath, "%s", path);
  return 1;
}

int32_t GeodexerAutoOpen(Geodexer* handle, int32_t arenaBytes) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return 0;
    handle->lastError = 0;
    if (memoryStep(handle, arenaBytes) != 1) return fail(handle, GEODEX_ERR_MEMORY);
    std::FILE* file = openContainer(handle->datasetPath);
    if (!file) return fail(handle, containerError());
    handle->block.empty();
    uint8_t* bytes = nullptr;
    const int32_t got = readTgmFile(handle, file, 0, kContainerHeaderBytes, &bytes);
    parseContainerHeader(bytes, got > 0 ? static_cast<size_t>(got) : 0, &handle->container);
    handle->containerOpen = 1;
    if (!openEntries(handle, file, handle->container.firstMemberOffset, handle->container.memberCount, kMemberReadBytes,
                     nullptr))
      return fail(handle, GEODEX_ERR_MEMORY);
    return handle->container.memberCount;
  });
}

int32_t GeodexerAutoOpenCarto(Geodexer* container, Geodexer* target, uint8_t kind, int32_t arenaBytes) {
  return guarded(target, [&]() -> int32_t {
    if (!handleIsValid(container) || !handleIsValid(target) || !container->containerOpen) return 0;
    target->lastError = 0;
    if (memoryStep(target, arenaBytes) != 1) return fail(target, GEODEX_ERR_MEMORY);
    std::memcpy(target->datasetPath, container->datasetPath, sizeof target->datasetPath);
    target->container = container->container;
    target->containerOpen = 1;
    std::FILE* file = openContainer(target->datasetPath);
    if (!file) return fail(target, containerError());
    target->block.empty();
    if (!openEntries(target, file, target->container.firstLayerOffset, target->container.layerCount, kLayerReadBytes,
                     &kind))
      return fail(target, GEODEX_ERR_MEMORY);
    return target->container.layerCount;
  });
}

int32_t GeodexerGetNumMapLayers(Geodexer* handle, uint32_t* layers) {
  if (!handleIsValid(handle) || !handle->containerOpen) return 0;
  if (layers) *layers = handle->container.mapLayers;
  return handle->container.layerCount;
}

int32_t GeodexerGetResolution(Geodexer* handle, uint32_t, uint32_t* out) {
  if (!handleIsValid(handle) || !handle->containerOpen) return 0;
  if (out) *out = static_cast<uint32_t>(handle->resolution);
  return 1;
}

int32_t readTgmFile(Geodexer* handle, void* file, int32_t offset, int32_t length, uint8_t** out) {
  if (!handleIsValid(handle) || !file || !out || offset < 0 || length < 0) return 0;
  BlockBuffer& block = handle->block;
  if (!block.data) return 0;
  const uint32_t want = std::min(static_cast<uint32_t>(length), kBlockBytes);
  if (!block.holds(kContainerBlockOwner, static_cast<uint32_t>(offset), want)) {
    auto* f = static_cast<std::FILE*>(file);
    ++handle->cacheReads;
    const size_t got = std::fseek(f, offset, SEEK_SET) == 0 ? std::fread(block.data, 1, kBlockBytes, f) : 0;
    if (got == 0) {
      block.empty();
      return 0;
    }
    block.owner = kContainerBlockOwner;
    block.offset = static_cast<uint32_t>(offset);
    block.count = static_cast<uint32_t>(got);
  }
  *out = block.data + (static_cast<uint32_t>(offset) - block.offset);
  return static_cast<int32_t>(
      std::min<uint64_t>(uint64_t{block.offset} + block.count - static_cast<uint32_t>(offset), want));
}

}  // extern "C"
