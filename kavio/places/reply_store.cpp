// Stored forms of the online replies: text lines XOR 0x7F each ended by '*' (0x55), binary
// chunks as read, everything XOR 0x7F under mode byte 99.
#include "places/reply_store.h"

#include "frame/scramble.h"
#include "places/online_request.h"

namespace kavio {
namespace {

constexpr std::string_view kMarker = "$BRISEL\r\n";
constexpr std::string_view kServerError = "$ERROR|";
constexpr std::string_view kLineEnd = "\r\n";
// '*' XOR 0x7F: where a reader splits the restored text.
constexpr char kStoredLineEnd = 0x55;

void AppendScrambled(std::string_view bytes, std::string& out) {
  const std::size_t start = out.size();
  out += bytes;
  ScrambleXor7F(std::span(out).subspan(start));
}

}  // namespace

ReplyStore::ReplyStore(int mode, int modeByte) : mode_(mode), modeByte_(modeByte) {}

size_t ReplyStore::ChunkSize() const {
  if (mode_ == kReplyText) return kTextChunk;
  if (mode_ == kReplyBinary) return kBinaryChunk;
  return 0;
}

std::string ReplyStore::Prologue() const {
  if (mode_ == kReplyBinary && modeByte_ < kModeByteScramble) return std::string(1, static_cast<char>(modeByte_));
  return {};
}

bool ReplyStore::IsServerError(std::string_view chunk) {
  if (!chunk.starts_with(kServerError)) return false;
  std::u16string text;
  for (char byte : chunk.substr(kServerError.size())) text += static_cast<char16_t>(static_cast<unsigned char>(byte));
  serverMessage_ = CString(std::move(text));
  failure_ = Failure::kServerError;
  return true;
}

bool ReplyStore::Feed(std::string_view chunk, std::string& out) {
  if (failure_ != Failure::kNone || ChunkSize() == 0) return failure_ == Failure::kNone;
  if (IsServerError(chunk)) return false;
  if (modeByte_ == kModeByteScramble) {
    AppendScrambled(chunk, out);
  } else if (mode_ == kReplyBinary) {
    out += chunk;
  } else {
    FeedText(chunk, out);
  }
  return failure_ == Failure::kNone;
}

bool ReplyStore::FindMarker(std::string_view chunk) {
  pending_ += chunk;
  const size_t at = pending_.find(kMarker);
  if (at == std::string::npos) {
    // Only a tail shorter than the marker can still begin it.
    const size_t keep = kMarker.size() - 1;
    if (pending_.size() > keep) pending_.erase(0, pending_.size() - keep);
    return false;
  }
  pending_.erase(0, at + kMarker.size());
  scanned_ = 0;
  markerSeen_ = true;
  return true;
}

void ReplyStore::FeedText(std::string_view chunk, std::string& out) {
  if (!markerSeen_) {
    if (!FindMarker(chunk)) return;
  } else {
    pending_ += chunk;
  }
  if (!EmitLines(out)) failure_ = Failure::kLineTooLong;
}

bool ReplyStore::EmitLines(std::string& out) {
  size_t lineStart = 0;
  // A CR at the end of the last scan may pair with an LF that just came.
  size_t from = scanned_ > 0 ? scanned_ - 1 : 0;
  for (size_t end = pending_.find(kLineEnd, from); end != std::string::npos; end = pending_.find(kLineEnd, lineStart)) {
    if (end - lineStart > kReplyLineBound) return false;
    AppendScrambled(std::string_view(pending_).substr(lineStart, end - lineStart), out);
    out += kStoredLineEnd;
    lineStart = end + kLineEnd.size();
  }
  pending_.erase(0, lineStart);
  scanned_ = pending_.size();
  // A CR at the end may be the first half of the line's end and does not count to its length.
  const size_t lineLength = pending_.ends_with('\r') ? pending_.size() - 1 : pending_.size();
  return lineLength <= kReplyLineBound;
}

void ReplyStore::Finish(std::string& out) {
  if (failure_ != Failure::kNone || !markerSeen_ || modeByte_ == kModeByteScramble) return;
  AppendScrambled(pending_, out);
  pending_.clear();
}

std::optional<std::string> StoreReply(int mode, int modeByte, std::string_view reply) {
  ReplyStore store(mode, modeByte);
  std::string stored = store.Prologue();
  const size_t chunk = store.ChunkSize();
  for (size_t at = 0; chunk > 0 && at < reply.size(); at += chunk) {
    if (!store.Feed(reply.substr(at, chunk), stored)) return std::nullopt;
  }
  store.Finish(stored);
  return stored;
}

}  // namespace kavio
