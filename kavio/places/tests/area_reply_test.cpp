// The first line of the area and corridor replies: four fields, a name that can only be one
// plain file, a size that is a positive 64-bit decimal, and the destination inside the world.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "places/area_reply.h"

namespace {

TEST(AreaReply, FieldsNamesAndSizes) {
  const std::string longName(300, 'a');
  const struct {
    std::string reply;
    bool valid;
    std::string name;
    int64_t size;
  } cases[] = {
      {"Lehtola|345678|60.1|24.9\r\nmore", true, "Lehtola", 345678},
      {"Lehtola|1099511627776|60.1|24.9\r\n", true, "Lehtola", int64_t{1} << 40},
      {"Lehtola|1|60.1|24.9|x\r\n", true, "Lehtola", 1},  // the last field runs to the line end
      {"Lehtola|345678|60.1\r\n", false, "", 0},          // three fields
      {"Lehtola|345678|60.1|24.9", false, "", 0},         // no CR LF
      {"Lehtola|0|60.1|24.9\r\n", false, "", 0},
      {"Lehtola|-1|60.1|24.9\r\n", false, "", 0},
      {"Lehtola|abc|60.1|24.9\r\n", false, "", 0},
      {"Lehtola|12abc|60.1|24.9\r\n", false, "", 0},
      {"Lehtola||60.1|24.9\r\n", false, "", 0},
      {"Lehtola|99999999999999999999|60.1|24.9\r\n", false, "", 0},  // beyond 64 bits
      {"..\\x|100|60.1|24.9\r\n", false, "", 0},
      {"../x|100|60.1|24.9\r\n", false, "", 0},
      {"a/b|100|60.1|24.9\r\n", false, "", 0},
      {"a\\b|100|60.1|24.9\r\n", false, "", 0},
      {"C:x|100|60.1|24.9\r\n", false, "", 0},
      {std::string("a\x01z|100|60.1|24.9\r\n"), false, "", 0},
      {"|100|60.1|24.9\r\n", false, "", 0},
      {longName + "|100|60.1|24.9\r\n", false, "", 0},
      {std::string(kMaxAreaReplyLine, 'x') + "|1|2|3\r\n", false, "", 0},  // no line end within the bound
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.substr(0, 40));
    const std::optional<AreaReply> reply = ParseAreaReply(c.reply);
    ASSERT_EQ(reply.has_value(), c.valid);
    if (!reply) continue;
    EXPECT_EQ(reply->name, c.name);
    EXPECT_EQ(reply->size, c.size);
  }
  const std::optional<AreaReply> reply = ParseAreaReply("Lehtola|1|60.1|24.9|x\r\n");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->latitude, "60.1");
  EXPECT_EQ(reply->longitude, "24.9|x");
}

TEST(AreaReply, DestinationInMapUnitsOnlyInsideTheWorld) {
  const struct {
    const char* lat;
    const char* lon;
    bool valid;
    POINT units;
  } cases[] = {
      {"60.000000", "24.500000", true, {18268524, 44739242}},  // truncated, not rounded
      {"-90", "-180", true, {-134217728, -67108864}},
      {"90.5", "24", false, {}},
      {"60", "180.1", false, {}},
      {"abc", "24", false, {}},
      {"", "24", false, {}},
      {"60", "24x", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lat) + " " + c.lon);
    AreaReply reply;
    reply.latitude = c.lat;
    reply.longitude = c.lon;
    POINT point{};
    ASSERT_EQ(AreaReplyDestination(reply, point) != FALSE, c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(point.x, c.units.x);
    EXPECT_EQ(point.y, c.units.y);
  }
}

}  // namespace
