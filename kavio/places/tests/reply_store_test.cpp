// The stored form of online replies, whatever chunks they arrive in.
#include "places/reply_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online_replies.h"
#include "places/online_request.h"

namespace {

using kavio::ReplyStore;
using kavio::StoreReply;
using namespace std::string_literals;

// Runs text and binary replies through ReplyStore and compares the stored bytes exactly.
// StoreReply takes a whole reply at once, while StoreInChunks drives the store by hand: Prologue
// first, then Feed for one chunk after another until one fails, then Finish for a line still open.
const std::string kMarker = "$BRISEL\r\n";
// kStoredLines spells out the first of these lines byte by byte instead of calling Scrambled, so
// an error in that helper would show: '6' is 0x36, and 0x36 XOR 0x7F is 0x49.
const std::string kLines = "602101|Cash\r\n7|Food and drink\r\n";

using replies::Scrambled;

// What kLines stores: each line XOR 0x7F and ended by 0x55.
const std::string kStoredLines =
    "\x49\x4F\x4D\x4E\x4F\x4E\x03\x3C\x1E\x0C\x17\x55"s + Scrambled("7|Food and drink") + "\x55";

// Feeds `reply` in chunks of `chunk` bytes, as a read loop of that size would.
std::optional<std::string> StoreInChunks(const std::string& reply, size_t chunk) {
  ReplyStore store(kReplyText, 0);
  std::string out = store.Prologue();
  for (size_t at = 0; at < reply.size(); at += chunk) {
    // substr shortens the last chunk by itself. A refused chunk gives nullopt, which keeps a
    // failure apart from a reply that stored nothing.
    if (!store.Feed(std::string_view(reply).substr(at, chunk), out)) return std::nullopt;
  }
  store.Finish(out);
  return out;
}

TEST(ReplyStore, MarkerAtEveryOffsetAroundTheFirstChunkEnd) {
  // A nine-byte marker that starts at 505 has its last byte at 513. The filler before it must
  // leave no trace in the result.
  for (size_t offset = 500; offset <= 520; ++offset) {
    const std::string reply = std::string(offset, 'x') + kMarker + kLines;
    EXPECT_EQ(StoreReply(kReplyText, 0, reply), kStoredLines) << "marker at " << offset;
  }
}

TEST(ReplyStore, AnyChunkingStoresTheSameBytes) {
  const std::string reply = "noise" + kMarker + kLines + "last line";
  const std::string expected = kStoredLines + Scrambled("last line");
  // Size 1 splits the marker and each CR LF; the largest size, 54 bytes, hands over the whole
  // reply in one Feed.
  for (size_t chunk = 1; chunk <= reply.size(); ++chunk) EXPECT_EQ(StoreInChunks(reply, chunk), expected) << chunk;
}

// The CR of a line at the bound may end one chunk and its LF begin the next.
TEST(ReplyStore, LineAtTheBoundSplitBeforeItsLineFeed) {
  const std::string line(kavio::kReplyLineBound, 'a');
  ReplyStore store(kReplyText, 0);
  std::string out;
  // With its CR the pending text is one byte longer than the bound. Feed must still accept it,
  // because only the next byte tells whether the CR belongs to the line end.
  EXPECT_TRUE(store.Feed(kMarker + line + "\r", out));
  EXPECT_TRUE(store.Feed("\n", out));
  store.Finish(out);
  EXPECT_EQ(out, Scrambled(line) + "\x55");
}

TEST(ReplyStore, TextReplies) {
  struct Case {
    const char* what;
    int mode;
    int modeByte;
    std::string reply;
    // nullopt means the reply was refused; an empty string means it was accepted and left nothing
    // to store.
    std::optional<std::string> stored;
  };
  // Cutting the marker's length off this padding makes marker and padding fill exactly one chunk,
  // so the "$ERROR" after them starts the next.
  const std::string padded = std::string(ReplyStore::kTextChunk, 'p');
  const Case cases[] = {
      {"no marker stores nothing", kReplyText, 0, kLines, ""},
      {"last line without CR LF", kReplyText, 0, kMarker + "a\r\nb", Scrambled("a") + "\x55" + Scrambled("b")},
      {"zero and high bytes are line bytes", kReplyText, 0, kMarker + "a\0\xE4z\r\n"s, "\x1E\x7F\x9B\x05\x55"s},
      {"mode byte below 99 does nothing in text", kReplyText, 3, kMarker + kLines, kStoredLines},
      {"mode byte 99 scrambles every byte as read", kReplyText, kModeByteScramble, kMarker + "a\0b"s,
       Scrambled(kMarker + "a\0b"s)},
      {"server error first", kReplyText, 0, "$ERROR|Bad user", std::nullopt},
      {"server error at a chunk start", kReplyText, 0, kMarker + padded.substr(kMarker.size()) + "$ERROR|Later",
       std::nullopt},
      {"server error inside a chunk is data", kReplyText, 0, kMarker + "x$ERROR|y", Scrambled("x$ERROR|y")},
      {"line at the bound", kReplyText, 0, kMarker + std::string(kavio::kReplyLineBound, 'a') + "\r\n",
       Scrambled(std::string(kavio::kReplyLineBound, 'a')) + "\x55"},
      {"100 KiB line fails", kReplyText, 0, kMarker + std::string(100 * 1024, 'a') + "\r\n", std::nullopt},
      {"unfinished 100 KiB line fails", kReplyText, 0, kMarker + std::string(100 * 1024, 'a'), std::nullopt},
      {"binary prepends a mode byte below 99", kReplyBinary, 3, "\x01\0\x02"s, "\x03\x01\0\x02"s},
      {"binary mode byte 99 scrambles", kReplyBinary, kModeByteScramble, "\x01\0"s, "\x7E\x7F"s},
      {"binary mode byte above 99 stores as read", kReplyBinary, 100, "\x01\0"s, "\x01\0"s},
      {"binary server error", kReplyBinary, 3, "$ERROR|No city", std::nullopt},
      {"another mode stores nothing", 2, 3, kMarker + kLines, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(StoreReply(c.mode, c.modeByte, c.reply), c.stored) << c.what;
}

TEST(ReplyStore, ServerErrorKeepsTheTextAfterItsTag) {
  ReplyStore store(kReplyText, 0);
  std::string out;
  EXPECT_FALSE(store.Feed("$ERROR|Invalid password\xE4", out));
  EXPECT_EQ(store.Failed(), ReplyStore::Failure::kServerError);
  EXPECT_EQ(store.ServerMessage(), CString(u"Invalid password\u00E4"));
  // A failure is final: even a well-formed reply is refused afterwards and adds nothing to the
  // output.
  EXPECT_FALSE(store.Feed(kMarker + kLines, out));
  EXPECT_EQ(out, "");
}

}  // namespace
