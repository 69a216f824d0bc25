// The readers of the online replies that the other targets leave out. The first byte picks
// one (mod 3): the reply store over chunks, the locator reply, the area reply's first line.
//
// The store: one byte chooses the reply mode and mode byte, three bytes the sizes of the
// chunks the reply is fed in (cycled), the rest is the reply. Fed in those chunks it must
// store what it stores fed in its own chunks, unless "$ERROR|" begins a chunk in only one
// of the two cuttings (the store looks for it at a chunk's start, as the server sends it).
// The stored bytes must be those of the reply writer's model, and nothing may be added
// once the reply failed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/utility.h"
#include "online_replies.h"
#include "places/area_reply.h"
#include "places/locator_request.h"
#include "places/online_request.h"
#include "places/reply_store.h"

namespace {

using kavio::ReplyStore;

constexpr std::string_view kServerError = "$ERROR|";
constexpr double kWorldX = 180 * kMapUnitsPerDegree;
constexpr double kWorldY = 90 * kMapUnitsPerDegree;
constexpr size_t kChunkCount = 3;
constexpr uint8_t kLongChunk = 0x80;
constexpr size_t kLongChunkStep = 32;
constexpr size_t kShortChunkSizes = 64;
constexpr int kMixedModeByte = 7;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

CString Widened(std::string_view bytes) {
  std::u16string text;
  for (char byte : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(byte));
  return CString(std::move(text));
}

// Short sizes cut the marker and CR LF anywhere; long ones span many lines at once.
size_t ChunkSize(uint8_t byte) {
  if (byte & kLongChunk) return (byte & ~kLongChunk) * kLongChunkStep + 1;
  return byte % kShortChunkSizes + 1;
}

// Where the reply is cut when fed in `sizes`, cycled.
std::vector<std::string_view> Cut(std::string_view reply, const std::vector<size_t>& sizes) {
  std::vector<std::string_view> chunks;
  for (size_t at = 0, i = 0; at < reply.size(); at += chunks.back().size(), ++i)
    chunks.push_back(reply.substr(at, sizes[i % sizes.size()]));
  return chunks;
}

// The first chunk that the store must take for a server's error reply.
std::optional<std::string_view> ErrorChunk(const std::vector<std::string_view>& chunks) {
  for (std::string_view chunk : chunks)
    if (chunk.starts_with(kServerError)) return chunk;
  return std::nullopt;
}

struct Stored {
  std::string bytes;
  ReplyStore::Failure failure = ReplyStore::Failure::kNone;
  CString message;
};

Stored Feed(int mode, int modeByte, const std::vector<std::string_view>& chunks) {
  ReplyStore store(mode, modeByte);
  Stored result;
  result.bytes = store.Prologue();
  for (std::string_view chunk : chunks) {
    if (store.Feed(chunk, result.bytes)) continue;
    const std::string before = result.bytes;
    Check(!store.Feed("$BRISEL\r\nmore\r\n", result.bytes), "a failed reply took a chunk");
    store.Finish(result.bytes);
    Check(result.bytes == before, "a failed reply stored more");
    break;
  }
  if (store.Failed() == ReplyStore::Failure::kNone) store.Finish(result.bytes);
  result.failure = store.Failed();
  result.message = store.ServerMessage();
  return result;
}

// What a reply that did not fail is stored as.
std::string Model(int mode, int modeByte, std::string_view reply) {
  if (mode != kReplyText && mode != kReplyBinary) return {};
  if (modeByte == kModeByteScramble) return replies::Scrambled(std::string(reply));
  if (mode == kReplyBinary) return std::string(1, static_cast<char>(modeByte)) + std::string(reply);
  return replies::StoredText(std::string(reply));
}

void CheckFailure(const Stored& stored, const std::optional<std::string_view>& errorChunk) {
  if (!errorChunk) {
    Check(stored.failure != ReplyStore::Failure::kServerError, "a server error without \"$ERROR|\"");
    return;
  }
  if (stored.failure == ReplyStore::Failure::kLineTooLong) return;
  Check(stored.failure == ReplyStore::Failure::kServerError, "\"$ERROR|\" beginning a chunk was stored");
  Check(stored.message == Widened(errorChunk->substr(kServerError.size())), "the server's message");
}

void CheckStore(std::string_view input) {
  if (input.size() < 1 + kChunkCount) return;
  const uint8_t config = static_cast<uint8_t>(input[0]);
  // Modes 0 and 1 read; 2 reads nothing.
  const int mode = config % 3;
  const int modeByte = (config / 3) % 2 ? kModeByteScramble : kMixedModeByte;
  std::vector<size_t> sizes;
  for (size_t i = 1; i <= kChunkCount; ++i) sizes.push_back(ChunkSize(static_cast<uint8_t>(input[i])));
  const std::string_view reply = input.substr(1 + kChunkCount);

  ReplyStore own(mode, modeByte);
  const size_t ownChunk = own.ChunkSize();
  const std::vector<std::string_view> ownChunks = ownChunk ? Cut(reply, {ownChunk}) : std::vector<std::string_view>{};
  const std::vector<std::string_view> fuzzedChunks = ownChunk ? Cut(reply, sizes) : std::vector<std::string_view>{};

  const std::optional<std::string> whole = kavio::StoreReply(mode, modeByte, reply);
  const Stored inOwn = Feed(mode, modeByte, ownChunks);
  const Stored inFuzzed = Feed(mode, modeByte, fuzzedChunks);
  Check(whole.has_value() == (inOwn.failure == ReplyStore::Failure::kNone), "StoreReply's verdict");
  if (whole) Check(*whole == inOwn.bytes, "StoreReply's bytes");
  CheckFailure(inOwn, ErrorChunk(ownChunks));
  CheckFailure(inFuzzed, ErrorChunk(fuzzedChunks));

  if (ErrorChunk(ownChunks) || ErrorChunk(fuzzedChunks)) return;
  Check(inOwn.failure == inFuzzed.failure, "the verdict depends on the chunks");
  if (inOwn.failure != ReplyStore::Failure::kNone) return;
  Check(inOwn.bytes == inFuzzed.bytes, "the stored bytes depend on the chunks");
  Check(inOwn.bytes == Model(mode, modeByte, reply), "the stored bytes differ from the model");
}

void CheckLocator(std::string_view reply) {
  const LocatorReply read = ReadLocatorReply(reply);
  Check(read.serverError == (reply.find(kServerError) != std::string_view::npos), "the server error's verdict");
  const CString all = Widened(reply);
  const int length = read.text.GetLength();
  Check(length <= all.GetLength() && all.Right(length) == read.text, "the text is not the reply's end");
}

bool Holds(const std::string& text, std::string_view what) { return text.find(what) != std::string::npos; }

void CheckDestination(const AreaReply& area) {
  POINT point{};
  if (!AreaReplyDestination(area, point)) return;
  Check(point.x >= -kWorldX && point.x <= kWorldX && point.y >= -kWorldY && point.y <= kWorldY,
        "a destination outside the world");
}

void CheckArea(std::string_view reply) {
  const std::optional<AreaReply> area = ParseAreaReply(reply);
  if (!area) {
    // The coordinates are read on their own too: take the bytes as "lat|lon".
    const size_t bar = reply.find('|');
    if (bar != std::string_view::npos)
      CheckDestination({"n", 1, std::string(reply.substr(0, bar)), std::string(reply.substr(bar + 1))});
    return;
  }
  const std::string& name = area->name;
  Check(!name.empty() && name.size() <= kMaxMapNameLength, "the name's length");
  Check(!Holds(name, "..") && !Holds(name, "/") && !Holds(name, "\\") && !Holds(name, ":") && !Holds(name, "|"),
        "a path in the name");
  for (char c : name) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a control byte in the name");
  Check(area->size > 0, "a size that is not positive");
  Check(reply.starts_with(name + "|"), "the name is not the first field");
  const std::string_view line = reply.substr(0, reply.find("\r\n"));
  Check(line.size() < kMaxAreaReplyLine, "a first line past the bound");
  Check(!Holds(area->latitude, "|") && !Holds(area->longitude, "\r\n"), "a field holds a separator");
  CheckDestination(*area);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: CheckStore(rest); break;
    case 1: CheckLocator(rest); break;
    default: CheckArea(rest); break;
  }
  return 0;
}
