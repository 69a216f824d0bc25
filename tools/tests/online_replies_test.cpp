// The reply writer against literal bytes of each reply format.
#include "online_replies.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using namespace std::string_literals;

// Taking unsigned char lets values above 0x7F stand in the braces without a narrowing error, and
// the iterator pair keeps embedded zero bytes.
std::string Bytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Scrambling XORs each byte with 0x7F: '$' 0x24 becomes 0x5B, and the closing CR LF becomes 0x72
// 0x75.
TEST(OnlineReplies, ListsStoredScrambled) {
  const std::string marker = Bytes({0x5B, 0x3D, 0x2D, 0x36, 0x2C, 0x3A, 0x33, 0x72, 0x75});
  const std::string cash = Bytes({0x49, 0x4F, 0x4D, 0x4E, 0x4F, 0x4E, 0x03, 0x3C, 0x1E, 0x0C, 0x17, 0x72, 0x75});
  EXPECT_EQ(replies::Scrambled(replies::Marker()), marker);
  EXPECT_EQ(replies::Scrambled(replies::CategoryListReply({{"602101", "Cash"}})), marker + cash);
  // A second pass restores the input, zero and 8-bit bytes included. The s suffix matters, since a
  // plain literal would end at its leading zero.
  EXPECT_EQ(replies::Scrambled(replies::Scrambled("\0\x7f\x80\xff"s)), "\0\x7f\x80\xff"s);
  // An empty first field still writes its '!'.
  EXPECT_EQ(replies::ListReply({{"SEA", "Seattle"}, {"", "Lehtola"}}), "$BRISEL\r\nSEA!Seattle\r\n!Lehtola\r\n");
}

TEST(OnlineReplies, TrafficFileOfTwoSegmentsAndTheEndRecord) {
  const std::string file =
      "\x03"s + replies::TrafficReply({{6017000, 2494500, 12, 1}, {-1, 2147483647, -1, 8}}, {}, {});
  // A segment takes eleven little-endian bytes: two 32-bit numbers, a 16-bit one and a single
  // byte, so 6017000 (0x5BCFE8) is stored as e8 cf 5b 00. The end record has the same length. The
  // leading 0x03 is added by the test, not by TrafficReply.
  EXPECT_EQ(file, Bytes({0x03,                                                              //
                         0xe8, 0xcf, 0x5b, 0x00, 0x24, 0x10, 0x26, 0x00, 0x0c, 0x00, 0x01,  //
                         0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0x08,  //
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 'D',  'a',  't'}));
}

TEST(OnlineReplies, IncidentsThenMarkedPoints) {
  const replies::Incident crash{"Crash", "Main St", "2 lanes", "Until 5 pm", "x", "Mon", "12:00", 60.25, -24.5};
  const replies::MarkedPoint camera{"Bridge", "rtsp://127.0.0.1/cam", 60.125, 24.0};
  EXPECT_EQ(replies::IncidentText({crash}, {camera}),
            "Crash|Main St|2 lanes|Until 5 pm|x|Mon,12:00|60.250000|-24.500000\r\n"
            "Bridge!rtsp://127.0.0.1/cam!60.125000!24.000000\r\n");
  // Without segments the reply opens with the end record at once; its eleven bytes are all that is
  // compared here.
  EXPECT_EQ(replies::TrafficReply({}, {}, {camera}).substr(0, 11), replies::EndRecord());
}

TEST(OnlineReplies, PositionSharingReplies) {
  // The login reply leaves the coordinates out, while the update reply below sends them in place
  // of the name. Each person ends with '|', so an empty list leaves just the bar after the first
  // field.
  EXPECT_EQ(replies::LoginReply("T+1", {{"7", "Anna", 0, 0}, {"b@x", "Bo B", 0, 0}}),
            "$BRISEL\r\nT+1|7!Anna|b@x!Bo B|");
  EXPECT_EQ(replies::LoginReply("T", {}), "$BRISEL\r\nT|");
  EXPECT_EQ(replies::UpdateReply({{"7", "Anna", 60.5, -0.000001}}), "$BRISEL\r\n7!60.500000!-0.000001|");
}

TEST(OnlineReplies, AreaReplyFirstLine) {
  EXPECT_EQ(replies::AreaReply("Lehtola", "123456", "60.1", "24.9"), "Lehtola|123456|60.1|24.9\r\n");
  EXPECT_EQ(replies::ErrorReply("Bad user"), "$ERROR|Bad user");
}

TEST(OnlineReplies, DegreesIgnoreTheLocale) {
  // The name is copied because a later setlocale call may overwrite the string it returned.
  const std::string old = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  // A German locale would print a decimal comma here. The value is exact in binary, so rounding
  // plays no part.
  EXPECT_EQ(replies::Degrees(-24.9375), "-24.937500");
  // The locale belongs to the whole process, so later tests would inherit the German one without
  // this.
  std::setlocale(LC_NUMERIC, old.c_str());
}

TEST(OnlineReplies, TextReplyAsATextModeRequestStoresIt) {
  const std::string star = "\x55";
  struct Case {
    std::string reply, stored;
  } cases[] = {
      {"junk$BRISEL\r\nab\r\nc", replies::Scrambled("ab") + star + replies::Scrambled("c")},
      {"$BRISEL\r\n\r\nx\r\n", star + replies::Scrambled("x") + star},
      {"$BRISEL\r\n", ""},
      {"no marker\r\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(replies::StoredText(c.reply), c.stored) << c.reply;
}

}  // namespace
