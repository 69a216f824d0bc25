// What an online reply stores: fed the reply in the chunks it is read in, it gives the bytes
// of the reply file. Window-free, so that every chunking of a reply can be checked.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ui/afxwin.h"

namespace kavio {

// Longest line a text reply may hold (without its CR LF); a longer one fails the reply.
constexpr size_t kReplyLineBound = 64 * 1024;

class ReplyStore {
 public:
  enum class Failure { kNone, kServerError, kLineTooLong };

  static constexpr size_t kTextChunk = 512;
  static constexpr size_t kBinaryChunk = 2048;

  ReplyStore(int mode, int modeByte);

  // Bytes to read per chunk; 0 for a mode that reads nothing.
  size_t ChunkSize() const;
  // What the file holds before any reply data.
  std::string Prologue() const;
  // One chunk as read: its stored bytes are appended to `out`. False when the reply failed;
  // Failed() and ServerMessage() tell why.
  bool Feed(std::string_view chunk, std::string& out);
  // The reply ended: the rest (a last line without CR LF) is appended to `out`.
  void Finish(std::string& out);

  Failure Failed() const { return failure_; }
  // The server's text after "$ERROR|", widened byte by byte.
  const CString& ServerMessage() const { return serverMessage_; }

 private:
  bool IsServerError(std::string_view chunk);
  void FeedText(std::string_view chunk, std::string& out);
  bool FindMarker(std::string_view chunk);
  bool EmitLines(std::string& out);

  int mode_;
  int modeByte_;
  Failure failure_ = Failure::kNone;
  CString serverMessage_;
  bool markerSeen_ = false;
  // Before the marker: the tail that may hold its beginning. After it: the pending line.
  std::string pending_;
  // Where the search for CR LF in the pending line goes on.
  size_t scanned_ = 0;
};

// The stored bytes of a whole reply read in the store's chunks, or nothing when it failed.
std::optional<std::string> StoreReply(int mode, int modeByte, std::string_view reply);

}  // namespace kavio
