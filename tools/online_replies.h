// Replies of the online services, written from their formats for tests, fuzz seeds and the
// stand-in service; independent of the program's readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "poi_writer.h"

namespace replies {

using poiwrite::Scrambled;

// Decimal degrees as the replies carry them: six decimals, a point under every locale.
std::string Degrees(double value);

// "$BRISEL\r\n", the line that opens a reply's data.
std::string Marker();
// A server's error reply: "$ERROR|" and the message shown to the user.
std::string ErrorReply(const std::string& message);

// A list reply as the server sends it: "$BRISEL\r\n", then "code!name\r\n" per row (the traffic
// city list); the category list separates code and name by "|".
struct ListRow {
  std::string code;
  std::string name;
};
std::string ListReply(const std::vector<ListRow>& rows, char separator = '!');
std::string CategoryListReply(const std::vector<ListRow>& rows);

// Traffic data as the server sends it (the program prepends the city byte when storing).
struct Segment {
  int32_t lat = 0;  // 0.00001 degree
  int32_t lon = 0;
  int16_t speed = 0;  // mph
  uint8_t direction = 0;
};
struct Incident {
  std::string a, b, c, d, e, f, g;
  double lat = 0, lon = 0;
};
struct MarkedPoint {
  std::string name, link;
  double lat = 0, lon = 0;
};
std::string SegmentRecord(const Segment& segment);
std::string EndRecord();  // 11 bytes; "Dat" at 8..10
std::string IncidentText(const std::vector<Incident>& incidents, const std::vector<MarkedPoint>& marks);
std::string TrafficReply(const std::vector<Segment>& segments, const std::vector<Incident>& incidents,
                         const std::vector<MarkedPoint>& marks);

// Position sharing: "$BRISEL\r\n" + token "|" id "!" name "|" ...
struct Friend {
  std::string id, name;
  double lat = 0, lon = 0;
};
std::string LoginReply(const std::string& token, const std::vector<Friend>& friends);
// id "!" lat "!" lon "|" per friend, after the marker.
std::string UpdateReply(const std::vector<Friend>& friends);

// The first line of an area or corridor reply: name|size|lat|lon\r\n
std::string AreaReply(const std::string& mapName, const std::string& size, const std::string& lat,
                      const std::string& lon);

// Points of interest as the server sends them: "$BRISEL\r\n", then one record per line ended
// by CR LF (poi_writer.h's record text). Stored in text mode each line becomes its bytes XOR 0x7F
// and 0x55 ('*' XOR 0x7F), so the stored file is a ".POI" file of "*"-ended records. The second
// form takes the lines as they are, for damaged replies.
std::string PoiReply(const std::vector<poiwrite::PoiRecord>& records);
std::string PoiReplyLines(const std::vector<std::string>& lines);

// A text reply as a text-mode request stores it: nothing before the marker; after it each line
// ended by CR LF becomes its bytes XOR 0x7F and the byte 0x55, a last line without CR LF its bytes
// XOR 0x7F alone. Empty when the reply holds no marker.
std::string StoredText(const std::string& reply);

}  // namespace replies
