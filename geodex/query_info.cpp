// What a client reads about a query besides its pieces: the metadata lines of
// a source, the count of feature descriptors decoded, the held-record slots
// in use, and the encoding and language of a piece's source.
#include <cstring>

#include "block_buffer.h"
#include "guard.h"
#include "handle.h"
#include "map_source.h"
#include "query.h"

namespace geodex {

namespace {

constexpr int32_t kMaxAccessCount = 0x7fffffff;

// The source of a 1-based source number, or null.
TgxSource* sourceNumbered(Geodexer* handle, int32_t number) {
  // Numbers start at 1 here, so 0 and negative numbers give null.
  return number >= 1 && number <= handle->sourceCount ? handle->sources[number - 1] : nullptr;
}

// Loads the metadata lines when only the recognised values are known (a
// container member takes those from its entry).
bool loadLines(Geodexer* handle, TgxSource* source) {
  Metadata& meta = source->metadata;
  // A source without metadata counts as loaded successfully, with no lines.
  if (meta.loaded || source->header.metadataLength == 0) return true;
  const uint8_t* bytes = nullptr;
  const uint32_t length = source->header.metadataLength;
  // After a short read loaded stays false, so the next call tries again.
  if (readThroughBlock(handle, source, source->header.metadataOffset, length, &bytes) < length) return false;
  // Takes just the lines from the parse, so the recognised values already held are not replaced.
  meta.lines = parseMetadata(bytes, length).lines;
  meta.loaded = true;
  return true;
}

}  // namespace

}  // namespace geodex

using namespace geodex;

extern "C" {

int32_t GeodexerResetAnnotations(Geodexer* handle, int32_t source) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle) || !handle->query) return 0;
    QueryState& q = *handle->query;
    // The cursor is cleared before anything can fail; after a failure GeodexerNextAnnotation finds
    // no source and returns 0.
    q.annotationSource = -1;
    q.annotationLine = 0;
    TgxSource* s = sourceNumbered(handle, source);
    if (!s || !loadLines(handle, s)) return fail(handle, GEODEX_ERR_ARGUMENT);
    q.annotationSource = source;
    handle->lastError = 0;
    return static_cast<int32_t>(s->metadata.lines.size());
  });
}

int32_t GeodexerNextAnnotation(Geodexer* handle, char* out, uint32_t size) {
  if (!handleIsValid(handle) || !handle->query) return 0;
  QueryState& q = *handle->query;
  TgxSource* s = sourceNumbered(handle, q.annotationSource);
  if (!s || q.annotationLine >= s->metadata.lines.size()) return 0;
  // The cursor moves on even when out is null, so such a call skips a line.
  const std::string& line = s->metadata.lines[q.annotationLine++];
  if (out && size > 0) {
    // One byte is kept for the terminator: with size 4, "abcdef" becomes "abc".
    const size_t n = std::min<size_t>(line.size(), size - 1);
    std::memcpy(out, line.data(), n);
    out[n] = 0;
  }
  // The number of lines after this one: three lines give 2, 1 and 0. The number of lines to read
  // is what GeodexerResetAnnotations returned.
  return static_cast<int32_t>(s->metadata.lines.size() - q.annotationLine);
}

int32_t GeodexerAccessCount(Geodexer* handle, int32_t source) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  TgxSource* s = sourceNumbered(handle, source);
  if (!s) return fail(handle, GEODEX_ERR_ARGUMENT);
  // Capped so that the unsigned count cannot turn negative and be taken for an error code.
  return static_cast<int32_t>(std::min<uint32_t>(s->featureAccesses, kMaxAccessCount));
}

void GeodexerResetAccessCount(Geodexer* handle, int32_t source) {
  if (!handleIsValid(handle)) return;
  TgxSource* s = sourceNumbered(handle, source);
  if (!s) {
    handle->lastError = GEODEX_ERR_ARGUMENT;
    return;
  }
  s->featureAccesses = 0;
}

int32_t TgxRdrLockCount(Geodexer* handle, int32_t* slotsInUse, int32_t* uses) {
  if (!handleIsValid(handle)) return 0;
  int32_t inUse = 0, total = 0;
  for (const HeldRecord& slot : handle->slots) {
    // A slot with a use count of 0 is free. One record held three times adds 1 to the slots and 3
    // to the uses.
    if (slot.useCount > 0) {
      ++inUse;
      total += slot.useCount;
    }
  }
  if (slotsInUse) *slotsInUse = inUse;
  if (uses) *uses = total;
  return 1;
}

int32_t TgxFeatureMetaData(Geodexer* handle, int32_t useGiven, int32_t source, const char** encoding,
                           const char** language) {
  if (!handleIsValid(handle) || !handle->query) return 0;
  // This index starts at 0, unlike the source numbers of the annotation and access count
  // functions. Without a given source it is the source of the last piece returned.
  const int32_t index = useGiven ? source : handle->query->lastSource;
  if (index < 0 || index >= handle->sourceCount) return fail(handle, GEODEX_ERR_ARGUMENT);
  // Reads the recognised values directly; the metadata lines need not be loaded for them.
  const Metadata& meta = handle->sources[index]->metadata;
  if (encoding) *encoding = meta.value(kMetaEncoding);
  if (language) *language = meta.value(kMetaLanguage);
  handle->lastError = 0;
  return 1;
}

}  // extern "C"
