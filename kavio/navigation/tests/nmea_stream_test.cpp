// Framing: the fix changes only by whole, checksummed sentences, whatever the reads cut,
// and silence shows as 'X'.
#include <gtest/gtest.h>

#include "navigation/nmea_stream.h"
#include "nmea_support.h"

namespace {

using nmea_test::Sentence;

// Four points one second apart, moving south-east, with the speed rising by a knot each time. The
// last one (i = 3) is -33.903, -70.597 at 23 knots, which is what the framing test expects in its
// final fix.
std::vector<nmea_test::DrivePoint> MidnightDrive() {
  std::vector<nmea_test::DrivePoint> points;
  for (int i = 0; i < 4; ++i) points.push_back({-33.9 - 0.001 * i, -70.6 + 0.001 * i, 20.0 + i, 135.0});
  return points;
}

// The clock starts two seconds before the new year, so the four points are stamped with seconds
// 58, 59, 00 and 01. Eleven satellites in view take three GSV sentences, the last one only partly
// filled.
std::string DriveStream(const char* talker = "GN") {
  nmea_test::ReceiverModel model(talker, {2024, 12, 31, 23, 59, 58}, 11);
  return model.Drive(MidnightDrive());
}

// The fix after each accepted sentence.
std::vector<GpsFix> Fixes(const std::vector<std::string_view>& reads) {
  std::vector<GpsFix> fixes;
  NmeaStream nmea;
  // push_back copies the fix as it stands at that moment, so later sentences cannot alter the ones
  // already stored. The views point into the caller's string, which must outlive this call.
  for (auto read : reads) nmea.Feed(read, [&](const GpsFix& fix) { fixes.push_back(fix); });
  return fixes;
}

TEST(NmeaStream, ReadBoundariesDoNotChangeThePublishedFixes) {
  const std::string stream = DriveStream();
  const auto whole = Fixes({stream});
  ASSERT_EQ(whole.size(), 4u * 6u);  // GGA, GSA, three GSV, RMC per second

  std::vector<std::string_view> bytes;
  for (size_t i = 0; i < stream.size(); ++i) bytes.push_back(std::string_view(stream).substr(i, 1));
  EXPECT_TRUE(Fixes(bytes) == whole);
  // Tries each split into two non-empty reads, so a cut falls once inside every address, field,
  // checksum and line end. ASSERT stops at the first bad cut and names it.
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    const std::string_view s(stream);
    ASSERT_TRUE(Fixes({s.substr(0, cut), s.substr(cut)}) == whole) << "cut at " << cut;
  }

  const GpsFix& last = whole.back();
  EXPECT_EQ(last.status, 'A');
  EXPECT_EQ(last.year, 2025);  // the drive rolled over midnight into the new year
  EXPECT_EQ(last.month, 1);
  EXPECT_EQ(last.day, 1);
  EXPECT_EQ(last.hour, 0);
  EXPECT_EQ(last.second, 1);
  // Minutes are written with four decimals, so rounding moves a coordinate by at most 0.00005 /
  // 60, about 8.3e-7 degrees, which stays inside the tolerance.
  EXPECT_NEAR(last.latitude, -33.903, 1e-6);
  EXPECT_NEAR(last.longitude, -70.597, 1e-6);
  // The sentence carries 23.00 knots, and the fix holds that figure multiplied by 1.15.
  EXPECT_NEAR(last.speed, 23 * 1.15, 1e-9);
  EXPECT_DOUBLE_EQ(last.course, 135.0);
  EXPECT_EQ(last.satellitesInView, 11);
  EXPECT_EQ(last.satellitesInUse, 6);
  // Index 10 is the eleventh satellite, the third and last entry of the third GSV, so this also
  // shows that the list is gathered across all three sentences.
  EXPECT_EQ(last.satellites[10].prn, 29);

  // The talker is not checked.
  for (const char* talker : {"GP", "GL"}) EXPECT_TRUE(Fixes({DriveStream(talker)}) == whole) << talker;
}

// The receiver's standard RMC with the position fields and magnetic variation given.
std::string Damaged(const std::string& latitude, const std::string& north, const std::string& longitude,
                    const std::string& east, const std::string& variation = "003.1") {
  // Sentence computes the checksum over the altered fields, so the checksum alone cannot reject
  // the result; whatever refuses it has to look at the content.
  return Sentence("GPRMC",
                  {"123520", "A", latitude, north, longitude, east, "022.4", "084.4", "230394", variation, "W"});
}

// Which of two good RMCs (north at 10 degrees, then 20) survive damage around them.
TEST(NmeaStream, DamagedStreams) {
  const std::string first = Sentence("GPRMC", {"000001", "A", "1000.000", "N", "01000.000", "E", "", "", ""});
  // This one's checksum is 1F. The lower-case row needs a letter there: a checksum of two digits
  // would pass through LowerCaseChecksum unchanged and the row would test nothing.
  const std::string second = Sentence("GPRMC", {"000002", "A", "2000.000", "N", "02000.000", "E", "", "", ""});
  // The length is explicit because the text starts with a NUL, which would end a plain C string at
  // once. Fifteen counts the 14 written bytes and the literal's closing NUL.
  const std::string noise("\0\x01\xff garbage \r\n", 15);
  // `accepted` counts callbacks and `lastLatitude` is the position left at the end. They can part
  // ways: with two lost zeros the sentence is still accepted, giving 2, but its position is not
  // taken and the latitude stays 10. In the length rows the data is counted after the address and
  // its comma.
  struct Case {
    const char* name;
    std::string stream;
    int accepted;
    double lastLatitude;
  } cases[] = {
      {"both", first + second, 2, 20},
      {"data bit flipped", nmea_test::FlipBit(first, 12) + second, 1, 20},
      {"checksum digit flipped", nmea_test::FlipBit(first, first.find('*') + 1) + second, 1, 20},
      {"lower-case checksum", nmea_test::LowerCaseChecksum(second), 0, 0},
      {"cut before star", nmea_test::CutAtStar(first, 0) + second, 1, 20},
      {"cut after star", nmea_test::CutAtStar(first, 1) + second, 1, 20},
      {"cut after one digit", nmea_test::CutAtStar(first, 2) + second, 1, 20},
      {"dollar inside", "$GPRMC,000000,A,30" + first, 1, 10},
      {"noise and NULs between", noise + first + noise + second + noise, 2, 20},
      {"no line ends", first.substr(0, first.size() - 2) + second.substr(0, second.size() - 2), 2, 20},
      {"address of 7", Sentence("GPRMCXY", {"x"}) + first, 1, 10},
      {"data of 499 kept",
       Sentence("GPRMC", {"000001", "A", "1000.000", "N", "01000.000", "E", "", "", "", std::string(464, '0')}), 1, 10},
      {"data of 500",
       Sentence("GPRMC", {"000001", "A", "1000.000", "N", "01000.000", "E", "", "", "", std::string(465, '0')}), 0, 0},
      {"proprietary", Sentence("PSRFTXT", {"x"}) + Sentence("PGRME", {"1", "M"}) + first, 2, 10},
      // Damage that keeps the checksum: a NUL changes no XOR, two lost '0' bytes cancel out.
      {"NUL inside the latitude",
       first + Damaged(std::string("4807.\0"
                                   "038",
                                   9),
                       "N", "01131.000", "E"),
       1, 10},
      {"NUL before S", first + Damaged("4807.038", std::string("\0S", 2), "01131.000", "E"), 1, 10},
      {"NUL before W", first + Damaged("4807.038", "N", "01131.000", std::string("\0W", 2)), 1, 10},
      {"byte above 0x7E", first + Damaged("4807.038", "N", "01131.000", "E", "\xb0"), 1, 10},
      {"two lost zeros", first + Damaged("4807.038", "N", "1131.000", "E", "03.1"), 2, 10},
      {"400 minute digits", first + Damaged("4807." + std::string(400, '0'), "N", "01131.000", "E"), 2, 48 + 7 / 60.0},
  };
  // A fresh stream for each row keeps one row's leftovers out of the next. When nothing is
  // accepted the latitude is still its initial 0, as the rows with no accepted sentence expect.
  for (const auto& c : cases) {
    int accepted = 0;
    NmeaStream nmea;
    nmea.Feed(c.stream, [&](const GpsFix&) { ++accepted; });
    EXPECT_EQ(accepted, c.accepted) << c.name;
    EXPECT_NEAR(nmea.Fix().latitude, c.lastLatitude, 1e-9) << c.name;
  }
}

TEST(NmeaStream, NineEmptyReadsMeanNoData) {
  NmeaStream nmea;
  nmea.Feed(Sentence("GPRMC", {"000001", "A", "1000.000", "N", "01000.000", "E", "", "", ""}));
  // Eight empty reads are the most that leave the status alone; the ninth, below, turns it to 'X'.
  for (int i = 0; i < 8; ++i) nmea.EmptyRead();
  EXPECT_EQ(nmea.Fix().status, 'A');
  nmea.EmptyRead();
  EXPECT_EQ(nmea.Fix().status, 'X');
  // Bytes without an RMC keep 'X'.
  nmea.Feed(nmea_test::kStandardGga);
  EXPECT_EQ(nmea.Fix().status, 'X');
  nmea.Feed(Sentence("GPRMC", {"000002", "A", "2000.000", "N", "02000.000", "E", "", "", ""}));
  EXPECT_EQ(nmea.Fix().status, 'A');
  // Unknown sentences count as empty reads: nine in one read mean no data.
  std::string unknown;
  // Eight unknown sentences do not bring back 'X', so the count has started afresh since the nine
  // empty reads above.
  for (int i = 0; i < 8; ++i) unknown += Sentence("GPVTG", {"1"});
  nmea.Feed(unknown);
  EXPECT_EQ(nmea.Fix().status, 'A');
  // This read holds nine unknown sentences by itself. The ninth has another address, which shows
  // that the count does not depend on which unknown sentence arrives.
  nmea.Feed(unknown + Sentence("GPZDA", {"1"}));
  EXPECT_EQ(nmea.Fix().status, 'X');
}

}  // namespace
