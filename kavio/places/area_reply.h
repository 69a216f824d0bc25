// The area and corridor pages' reply: its first line taken apart and checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

// The first line of the area or corridor reply: "name|size|latitude|longitude\r\n".
struct AreaReply {
  std::string name;      // a plain file name without extension
  int64_t size = 0;      // of the map file in bytes, positive
  std::string latitude;  // degrees, as the server wrote them
  std::string longitude;
};

// Longer names than this are refused: with a folder and ".TGX" they must stay a usable path.
constexpr size_t kMaxMapNameLength = 64;
// Only this much of the reply is looked at for its first line.
constexpr size_t kMaxAreaReplyLine = 1024;

// The reply's first line taken apart; nothing for a malformed reply (no CR LF within the
// bound, fewer than four fields, a name that is no plain file name, a size that is not a
// positive decimal).
std::optional<AreaReply> ParseAreaReply(std::string_view reply);

// The reply's destination in map units, truncated as the route ends are; FALSE when a
// field is not a number or the point lies outside the world.
BOOL AreaReplyDestination(const AreaReply& reply, POINT& point);
