// Attaching a connectivity file to a route handle: the header's checks, the
// bucket table, opening from disk and the parameter exports.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "conn_format.h"
#include "export_guard.h"
#include "internal_error.h"
#include "route_context.h"

// Attaches connectivity data to a route handle from a descriptor or from the caller's memory, both
// ending in one shared header parse. Either route detaches what was there, checks the version
// text, then the length, then the whole layout, and loads the bucket table; the disk route also
// creates a page cache. The attached flag is set only after all of that succeeds, and a failure on
// the way detaches again, so a half-filled state does not remain. Internal steps return 1 for
// success, while the exports turn that into 0. Integers are copied straight from the bytes, hence
// the byte-order requirement here.
static_assert(std::endian::native == std::endian::little, "the connectivity file is read in place as little-endian");

namespace pathwerk {

namespace {

constexpr int32_t kVersionMajor = 2;
constexpr int32_t kVersionMinor = 1;

// Copied bytewise because p + at need not be aligned. The caller must already know that four bytes
// are there.
uint32_t word(const uint8_t* p, uint32_t at) {
  uint32_t w;
  std::memcpy(&w, p + at, sizeof w);
  return w;
}

// Takes 64 bits so that a 32-bit length near its maximum cannot wrap. 5 becomes 8, and 8 stays 8.
uint64_t roundUp4(uint64_t v) { return (v + 3) & ~uint64_t{3}; }
bool blockAligned(uint64_t v) { return v % kConnBlockBytes == 0; }

// The decimal number at text[*at] (at least one digit), within the version
// bytes; none when it is missing or overflows.
std::optional<int32_t> decimalAt(const uint8_t* text, uint32_t* at) {
  // Wider than the result: value is at most INT32_MAX before each step, so value * 10 + 9 still
  // fits. 2147483648 is read without overflow and then refused.
  int64_t value = 0;
  const uint32_t start = *at;
  for (; *at < kConnVersionBytes && text[*at] >= '0' && text[*at] <= '9'; ++*at) {
    value = value * 10 + (text[*at] - '0');
    if (value > INT32_MAX) return std::nullopt;
  }
  if (*at == start) return std::nullopt;
  return static_cast<int32_t>(value);
}

// 1 for "V2.1...", else -5; keeps the numbers read.
int32_t checkVersion(const uint8_t* text, ConnectivityState& c) {
  if (text[0] != 'V') return PATHWERK_ERR_CONN_FORMAT;
  uint32_t at = 1;
  const auto major = decimalAt(text, &at);
  if (!major || at >= kConnVersionBytes || text[at] != '.') return PATHWERK_ERR_CONN_FORMAT;
  ++at;
  const auto minor = decimalAt(text, &at);
  if (!minor) return PATHWERK_ERR_CONN_FORMAT;
  c.versionMajor = *major;
  c.versionMinor = *minor;
  return *major == kVersionMajor && *minor == kVersionMinor ? 1 : PATHWERK_ERR_CONN_FORMAT;
}

// Loops because pread may deliver fewer bytes than asked. Reaching the end of the file before
// length bytes is a failure, and a length of 0 succeeds without reading.
bool readAt(int fd, void* into, uint64_t length, uint64_t offset) {
  auto* p = static_cast<uint8_t*>(into);
  while (length > 0) {
    const ssize_t got = pread(fd, p, length, static_cast<off_t>(offset));
    if (got <= 0) return false;
    p += got;
    length -= static_cast<uint64_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

// The bucket table, copied from the file or the image: 1, -7, -3.
int32_t loadBuckets(ConnectivityState& c, uint32_t count) {
  c.buckets.assign(count, 0);
  const uint64_t at = uint64_t{c.indexOffset} + 4;
  const uint64_t bytes = uint64_t{count} * 4;
  if (c.image) {
    std::memcpy(c.buckets.data(), c.image + at, bytes);
    return 1;
  }
  return readAt(c.fd, c.buckets.data(), bytes, at) ? 1 : PATHWERK_ERR_CONN_READ;
}

// Every header field against the others and the file: 1, -7 or -128.
int32_t checkLayout(ConnectivityState& c, const uint8_t* h, uint64_t realLength) {
  const uint32_t headerSize = word(h, kConnAtHeaderSize);
  const uint32_t fileSize = word(h, kConnAtFileSize);
  const uint32_t pageArea = word(h, kConnAtPageArea);
  const uint32_t index = word(h, kConnAtIndex);
  const uint32_t indexEnd = word(h, kConnAtIndexEnd);
  // Tested first so that a truncated file is reported as a read error. The later comparison with
  // realLength then catches only files longer than their header says.
  if (fileSize > realLength) return PATHWERK_ERR_CONN_READ;
  if (h[kConnVersionBytes] != 'L' || word(h, kConnAtEndianMark) != kConnEndianMark || h[kConnAtBaseLevel - 1] != 'N')
    return internalError();
  if (headerSize < kConnMinHeaderSize || headerSize % 4 != 0 || headerSize > pageArea) return internalError();
  if (fileSize != realLength || !blockAligned(fileSize)) return internalError();
  // Together these keep the order page area, index, index end, file size, with the index never
  // empty.
  if (!blockAligned(pageArea) || !blockAligned(index) || !blockAligned(indexEnd) || index < pageArea ||
      indexEnd <= index || indexEnd > fileSize)
    return internalError();
  // The extension is padded to a multiple of 4, then come a 4-byte length and the parameter block.
  // An extension ending at byte 101 puts the length at 104 and the block at 108. The length's own
  // position must be checked before it is read.
  const uint64_t lengthAt = roundUp4(uint64_t{kConnExtensionStart} + word(h, kConnAtExtensionLength));
  if (lengthAt + 4 > headerSize) return internalError();
  const uint32_t parameterLength = word(h, static_cast<uint32_t>(lengthAt));
  if (lengthAt + 4 + parameterLength > headerSize) return internalError();
  c.headerSize = headerSize;
  c.fileSize = fileSize;
  c.pageAreaOffset = pageArea;
  c.indexOffset = index;
  c.indexEnd = indexEnd;
  c.baseLevel = h[kConnAtBaseLevel];
  c.parameterOffset = static_cast<uint32_t>(lengthAt + 4);
  c.parameterLength = parameterLength;
  return 1;
}

}  // namespace

// The page cache was created on the descriptor, so it goes first. The parameter buffer is carried
// over because PathwerkReadConnParam handed its address to the caller; an image is merely
// forgotten, as the caller owns it.
void connDetach(ConnectivityState& c) {
  PageCacheDestroy(c.pages);
  if (c.fd >= 0) close(c.fd);
  uint8_t* parameters = c.parameterBuffer;
  c = ConnectivityState{};
  c.parameterBuffer = parameters;
}

// header must hold the fixed part and all of its stated size; realLength is that of the whole file
// or image. The layout check comes before the index is read because it sets indexOffset and
// indexEnd. When opening from disk, no page cache exists yet.
int32_t ConnParseHeader(RouteContext* ctx, const uint8_t* header, uint64_t realLength) {
  ConnectivityState& c = ctx->connectivity;
  const int32_t version = checkVersion(header, c);
  if (version < 1) return version;
  const int32_t layout = checkLayout(c, header, realLength);
  if (layout < 1) return layout;
  // A negative count is refused before the cast, which would turn it into a large unsigned number.
  const int32_t sources = fTgxRdrNSources(ctx->reader);
  if (sources < 0 || word(header, kConnAtSourceCount) != static_cast<uint32_t>(sources))
    return PATHWERK_ERR_CONN_SOURCES;
  uint32_t bucketCount = 0;
  const int32_t read = connCopy(c, c.indexOffset, 4, &bucketCount);
  if (read < 1) return read;
  // Computed in 64 bits: a count of 0x40000000 would make 32-bit count * 4 wrap to 0 and pass.
  if (bucketCount < 1 || uint64_t{c.indexOffset} + 4 + uint64_t{bucketCount} * 4 > c.indexEnd) return internalError();
  return loadBuckets(c, bucketCount);
}

}  // namespace pathwerk

using namespace pathwerk;

namespace {

// The first 15 bytes and the header of an open file, then its parse: 1 or a
// negative code.
int32_t attachOpenFile(RouteContext* ctx, uint64_t realLength) {
  ConnectivityState& c = ctx->connectivity;
  uint8_t version[kConnVersionBytes];
  // The version is judged from these bytes alone, so a short file of another version reports its
  // format, not its length.
  if (realLength < kConnVersionBytes || !readAt(c.fd, version, kConnVersionBytes, 0)) return PATHWERK_ERR_CONN_READ;
  if (const int32_t v = checkVersion(version, c); v < 1) return v;
  uint32_t headerSize = 0;
  if (!readAt(c.fd, &headerSize, 4, kConnAtHeaderSize)) return PATHWERK_ERR_CONN_READ;
  // A file shorter than a header, or than its header says, is short before
  // it is anything else. Otherwise at least the fixed part is read, whatever
  // the header size says, so that the parse checks the real bytes.
  if (realLength < kConnMinHeaderSize || headerSize > realLength) return PATHWERK_ERR_CONN_READ;
  std::vector<uint8_t> header(std::max(headerSize, kConnMinHeaderSize));
  if (!readAt(c.fd, header.data(), header.size(), 0)) return PATHWERK_ERR_CONN_READ;
  return ConnParseHeader(ctx, header.data(), realLength);
}

}  // namespace

extern "C" {

int32_t PathwerkOpenConnectivity(RouteContext* handle, const char* path, int32_t cacheBytes, int32_t pageBytes) {
  return guardHandle(handle, [&] {
    if (!path) return PATHWERK_ERR_ARGUMENT;
    ConnectivityState& c = handle->connectivity;
    // The earlier attachment is gone even if the new file cannot be opened.
    connDetach(c);
    c.fd = open(path, O_RDONLY | O_CLOEXEC);
    if (c.fd < 0) return PATHWERK_ERR_CONN_OPEN;
    posix_fadvise(c.fd, 0, 0, POSIX_FADV_RANDOM);
    struct stat st {};
    int32_t result =
        fstat(c.fd, &st) == 0 ? attachOpenFile(handle, static_cast<uint64_t>(st.st_size)) : PATHWERK_ERR_CONN_READ;
    if (result >= 1) {
      // fileSize is known only after the parse, so the cache has to be created after it. A
      // negative pageBytes becomes 0 before the unsigned cast.
      const ConnRegion whole{0, c.fileSize};
      c.pages = PageCacheCreate(c.fd, connPageSize(static_cast<uint32_t>(std::max(pageBytes, 0))), cacheBytes,
                                {&whole, 1}, {});
      if (!c.pages) result = PATHWERK_ERR_MEMORY;
    }
    if (result < 1) {
      connDetach(c);
      return result;
    }
    c.attached = true;
    return 0;
  });
}

int32_t PathwerkSetConnectivity(RouteContext* handle, const void* image, uint64_t length) {
  return guardHandle(handle, [&] {
    ConnectivityState& c = handle->connectivity;
    connDetach(c);
    // A null image is the way to detach without attaching anything else.
    if (!image) return 0;
    // The pointer is kept, not the bytes: the image must outlive the attachment, although the
    // bucket table is copied out of it.
    c.image = static_cast<const uint8_t*>(image);
    c.imageLength = length;
    int32_t result = length < kConnVersionBytes ? PATHWERK_ERR_CONN_READ : checkVersion(c.image, c);
    if (result >= 1) {
      // An image shorter than a header, or than its header says, is short
      // before it is anything else.
      result = length < kConnMinHeaderSize || word(c.image, kConnAtHeaderSize) > length
                   ? PATHWERK_ERR_CONN_READ
                   : ConnParseHeader(handle, c.image, length);
    }
    if (result < 1) {
      connDetach(c);
      return result;
    }
    c.attached = true;
    return 0;
  });
}

int32_t PathwerkCloseConnectivity(RouteContext* handle) {
  return guardHandle(handle, [&] {
    connDetach(handle->connectivity);
    return 0;
  });
}

// Works on header bytes alone, without a handle and without checking the version. No length is
// passed, so the caller must supply the complete header. out[1] points into that memory, or is 0
// when the block is empty.
int32_t PathwerkGetConnParam(const void* header, uintptr_t out[3]) {
  return guardExport([&] {
    if (!header || !out) return PATHWERK_ERR_ARGUMENT;
    const auto* h = static_cast<const uint8_t*>(header);
    const uint32_t headerSize = word(h, kConnAtHeaderSize);
    const uint64_t lengthAt = roundUp4(uint64_t{kConnExtensionStart} + word(h, kConnAtExtensionLength));
    if (headerSize < kConnMinHeaderSize || lengthAt + 4 > headerSize) return internalError();
    const uint32_t length = word(h, static_cast<uint32_t>(lengthAt));
    if (lengthAt + 4 + length > headerSize) return internalError();
    out[0] = h[kConnAtBaseLevel];
    out[1] = length > 0 ? reinterpret_cast<uintptr_t>(h + lengthAt + 4) : 0;
    out[2] = length;
    return 0;
  });
}

// The block is read through the descriptor, so this needs a file opened by
// PathwerkOpenConnectivity.
int32_t PathwerkReadConnParam(RouteContext* handle, uintptr_t out[3]) {
  return guardHandle(handle, [&] {
    if (!out) return PATHWERK_ERR_ARGUMENT;
    ConnectivityState& c = handle->connectivity;
    if (c.fd < 0) return PATHWERK_ERR_NO_CONN;
    // Ends the life of the block returned by the previous call on this handle.
    std::free(c.parameterBuffer);
    // At least one byte, since malloc(0) may return null and would look like exhausted memory. An
    // empty block therefore still gives a non-null out[1], with out[2] at 0.
    c.parameterBuffer = static_cast<uint8_t*>(std::malloc(std::max<uint32_t>(c.parameterLength, 1)));
    if (!c.parameterBuffer) return PATHWERK_ERR_MEMORY;
    if (!readAt(c.fd, c.parameterBuffer, c.parameterLength, c.parameterOffset)) {
      std::free(c.parameterBuffer);
      // Cleared so that the next call does not free the same buffer again.
      c.parameterBuffer = nullptr;
      return PATHWERK_ERR_CONN_READ;
    }
    out[0] = static_cast<uintptr_t>(c.baseLevel);
    out[1] = reinterpret_cast<uintptr_t>(c.parameterBuffer);
    out[2] = c.parameterLength;
    return 0;
  });
}

}  // extern "C"
