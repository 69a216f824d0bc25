// The stored live-traffic files read back: the city list and the traffic file, over bytes
// written by the services' reply writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online_replies.h"
#include "places/poi_files.h"
#include "places/traffic_files.h"
#include "places/user_files.h"
#include "stand_in_files.h"
#include "temp_root.h"

namespace {

using kavio::ReadTrafficCityList;
using kavio::ReadTrafficFile;
using kavio::TrafficFileStatus;

// Feeds made-up bytes to the readers of the city list and the traffic file and checks what they
// keep, skip or refuse. Cities supplies numbered rows, so a list cut at its bound shows by its
// last name which rows were kept. City lists are passed through Scrambled before reading, while
// traffic files are a city byte followed by the reply as it is. The last test puts things that are
// not regular files at the stored paths and expects both file readers to report them as
// unreadable.
std::vector<replies::ListRow> Cities(int count) {
  std::vector<replies::ListRow> rows;
  for (int i = 0; i < count; ++i) rows.push_back({"M" + std::to_string(i), "City " + std::to_string(i)});
  return rows;
}

// Works on std::string, whose comparison goes by length, so a zero byte inside a name doesn't hide
// what follows it.
std::vector<std::string> Names(const kavio::TrafficCityList& list) {
  std::vector<std::string> names;
  for (const CString& n : list.names) names.push_back(n.ToUtf8());
  return names;
}

TEST(TrafficCityList, RowsAsStored) {
  const struct {
    const char* name;
    std::string stored;  // before the XOR
    // Codes and names are parallel lists: a skipped row must be missing from both, or later names
    // would belong to the wrong codes.
    std::vector<std::string> codes, names;
  } cases[] = {
      {"the reply's marker line is no row",
       replies::ListReply({{"602101", "Seattle"}, {"602102", "Tacoma"}}),
       {"602101", "602102"},
       {"Seattle", "Tacoma"}},
      {"a list without the marker", "A!Alpha\r\nB!Beta\r\n", {"A", "B"}, {"Alpha", "Beta"}},
      {"a marker-like first row is a row", "$BRISEL!X\r\n", {"$BRISEL"}, {"X"}},
      {"a row without '!' is skipped", "A!Alpha\r\nbroken\r\nB!Beta\r\n", {"A", "B"}, {"Alpha", "Beta"}},
      {"a name without CR ends the list", "A!Alpha\r\nB!Beta", {"A"}, {"Alpha"}},
      {"nothing", "", {}, {}},
      {"bytes above 127 and zero bytes are kept",
       std::string("\xE4!K\xF6ln\0x\r\n", 10),
       {"\xC3\xA4"},
       {std::string("K\xC3\xB6ln\0x", 7)}},
  };
  for (const auto& c : cases) {
    // The XOR covers the whole text, line ends included, so the reader has to undo it before it
    // can look for CR LF.
    const kavio::TrafficCityList list = ReadTrafficCityList(replies::Scrambled(c.stored));
    EXPECT_EQ(Names(list), c.names) << c.name;
    std::vector<std::string> codes;
    for (const CString& code : list.codes) codes.push_back(code.ToUtf8());
    EXPECT_EQ(codes, c.codes) << c.name;
  }
}

TEST(TrafficCityList, KeepsAtMost98Cities) {
  for (const int count : {97, 98, 99, 120}) {
    const auto list = ReadTrafficCityList(replies::Scrambled(replies::ListReply(Cities(count))));
    // For 120 rows this is 98 and the last name must be "City 97": the surplus is cut from the end
    // of the list.
    const size_t kept = std::min(count, kavio::kMaxTrafficCities);
    ASSERT_EQ(list.names.size(), kept) << count;
    EXPECT_EQ(list.codes.size(), kept) << count;
    EXPECT_EQ(list.names.back().ToUtf8(), "City " + std::to_string(kept - 1)) << count;
  }
}

std::string TrafficFileBytes(uint8_t city, const std::string& reply) {
  return std::string(1, static_cast<char>(city)) + reply;
}

TEST(TrafficFile, SegmentsEndRecordAndText) {
  // Positions count 0.00001 degree, so 6100000 is 61 degrees north. The second segment has
  // negative coordinates, a negative speed and the highest direction byte, to show which fields
  // are signed.
  const replies::Segment a{6100000, 2550000, 10, 3}, b{-6100000, -2550000, -1, 255};
  const std::string text = replies::IncidentText({{"I-5", "Crash", "c", "d", "e", "f", "g", 61.0, 25.5}}, {});
  // Each record lies one unit outside the world, at latitude 90.00001 and at longitude -180.00001.
  // The good segment behind them must still be read.
  const std::string far = replies::SegmentRecord({9000001, 0, 10, 0}) + replies::SegmentRecord({0, -18000001, 10, 0});
  const struct {
    const char* name;
    std::string bytes;
    // A lone city byte is too short, but one more byte is enough for kRead, even though it
    // completes no record.
    TrafficFileStatus status;
    size_t segments;
    bool end;
    std::string text;
  } cases[] = {
      {"empty", "", TrafficFileStatus::kTooShort, 0, false, ""},
      {"the city byte alone", std::string(1, '\3'), TrafficFileStatus::kTooShort, 0, false, ""},
      {"two bytes: no whole record", std::string("\3\0", 2), TrafficFileStatus::kRead, 0, false, ""},
      {"segments, end record, text", TrafficFileBytes(3, replies::TrafficReply({a, b}, {}, {})) + text,
       TrafficFileStatus::kRead, 2, true, text},
      {"the end record first", TrafficFileBytes(3, replies::EndRecord() + text), TrafficFileStatus::kRead, 0, true,
       text},
      {"no end record: whole records only", TrafficFileBytes(3, replies::SegmentRecord(a) + "Datxy"),
       TrafficFileStatus::kRead, 1, false, ""},
      {"records outside the world are left out", TrafficFileBytes(3, far + replies::SegmentRecord(a)),
       TrafficFileStatus::kRead, 1, false, ""},
  };
  for (const auto& c : cases) {
    const kavio::TrafficFile file = ReadTrafficFile(c.bytes);
    EXPECT_EQ(file.status, c.status) << c.name;
    EXPECT_EQ(file.segments.size(), c.segments) << c.name;
    EXPECT_EQ(file.hasEndRecord, c.end) << c.name;
    EXPECT_EQ(file.incidentText, c.text) << c.name;
  }
  // The table compares only the number of segments; here the values of one are read back, and in
  // their stored order.
  const kavio::TrafficFile file = ReadTrafficFile(TrafficFileBytes(7, replies::TrafficReply({a, b}, {}, {})));
  EXPECT_EQ(file.city, 7);
  ASSERT_EQ(file.segments.size(), 2u);
  EXPECT_EQ(file.segments[1].lat, -6100000);
  EXPECT_EQ(file.segments[1].lon, -2550000);
  EXPECT_EQ(file.segments[1].speed, -1);
  EXPECT_EQ(file.segments[1].direction, 255);
  // 0xF0 is negative where char is signed, so the city must come back as 240 and not as -16.
  EXPECT_EQ(ReadTrafficFile(std::string(1, '\xF0') + replies::EndRecord()).city, 0xF0);
}

TEST(TrafficFile, Bounds) {
  const std::string one = replies::SegmentRecord({6100000, 2550000, 20, 1});
  std::string many(1, '\0');
  for (int i = 0; i < 3000; ++i) many += one;
  // Fixes the record size at 11 bytes: one city byte and 3000 records make 33001.
  ASSERT_EQ(many.size(), 1u + 11u * 3000u);
  EXPECT_EQ(ReadTrafficFile(many).segments.size(), 2048u);

  // Exactly 2048 segments still reach the end record behind them.
  std::string full(1, '\0');
  for (int i = 0; i < kavio::kMaxTrafficSegments; ++i) full += one;
  // A reader that stopped as soon as it held 2048 segments would miss the end record and the text
  // after it.
  const kavio::TrafficFile last = ReadTrafficFile(full + replies::EndRecord() + "x|y\r\n");
  EXPECT_EQ(last.segments.size(), 2048u);
  EXPECT_TRUE(last.hasEndRecord);

  const std::string head = std::string(1, '\0') + one + replies::EndRecord();
  const std::string longest(kavio::kTrafficIncidentTextMaxBytes, 'x');
  EXPECT_EQ(ReadTrafficFile(head + longest).status, TrafficFileStatus::kRead);
  // Surplus segments are merely dropped, but an incident text one byte over its bound makes the
  // whole file damaged.
  EXPECT_EQ(ReadTrafficFile(head + longest + "x").status, TrafficFileStatus::kDamaged);
}

// The lists and the traffic file are read only when they are files: what stands in their place,
// a dangling link too, reads as a file that cannot be read, without waiting on it.
TEST(TrafficFile, WhatIsNoFileIsNotRead) {
  for (const char16_t* path : {kavio::kTrafficCityListPath, kavio::kTrafficFilePath, kavio::kPoiCategoryListPath}) {
    for (const standin::StandIn& standIn : standin::kStandIns) {
      SCOPED_TRACE(CString(path).ToUtf8() + " " + standIn.what);
      TempDataRoot root;
      root.Put("My Documents/kept");
      ASSERT_TRUE(standin::Put(*platform::DeviceToHost(path), standIn.kind));
      // Unreadable has to stay distinct from missing: a caller that took a dangling link for a
      // missing file could go on to download over it.
      const auto expected = kavio::UserFileStatus::kUnreadable;
      EXPECT_EQ(kavio::ReadUserFile(path, kavio::kTrafficCityListMaxBytes).status, expected);
      // The prefix reader opens the file on its own account, so it is held to the same answer as
      // the one that reads the whole file.
      EXPECT_EQ(kavio::ReadUserFilePrefix(path, kavio::kTrafficFileReadLimit).status, expected);
    }
  }
}

}  // namespace
