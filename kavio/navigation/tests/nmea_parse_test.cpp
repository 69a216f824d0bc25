// Each sentence leaves the fix fields that the receiver meant, and damaged fields never
// leave a valid status beside a position that was not read.
#include <gtest/gtest.h>

#include <algorithm>

#include "navigation/nmea_parse.h"
#include "navigation/nmea_stream.h"
#include "nmea_support.h"

namespace {

using nmea_test::Sentence;

// Feeds the text to a new stream that begins with the given fix. Tests chain calls by passing one
// result as the next start, so whatever must last from one sentence to the next, such as a
// half-received GSV cycle, has to travel inside GpsFix.
GpsFix Parsed(const std::string& stream, GpsFix start = {}) {
  NmeaStream nmea(start);
  nmea.Feed(stream);
  return nmea.Fix();
}

// The values are all different from zero, so a test can tell a field that was kept from one that
// was cleared. Course 77 appears in no test sentence, so finding it afterwards means that the
// course was not written.
GpsFix ValidFix() {
  GpsFix fix{};
  fix.status = 'A';
  fix.latitude = 1;
  fix.longitude = 2;
  fix.course = 77;
  return fix;
}

// The other tests build their input with Sentence, so its output is first compared with complete
// literal sentences. A wrong field order or checksum in the builder shows up here instead of as
// puzzling failures further down.
TEST(NmeaParse, StandardExampleAnchorsTheBuilder) {
  EXPECT_EQ(Sentence("GPGGA", {"123519", "4807.038", "N", "01131.000", "E", "1", "08", "0.9", "545.4", "M", "46.9", "M",
                               "", ""}),
            nmea_test::kStandardGga);
  EXPECT_EQ(
      Sentence("GPRMC", {"123519", "A", "4807.038", "N", "01131.000", "E", "022.4", "084.4", "230394", "003.1", "W"}),
      nmea_test::kStandardRmc);
  // The receiver commands carry right checksums.
  for (const char* command : {"PSRFLP,20,200,60,120,1,0,1800*2A", "PSRFLP,100,200,60,120,0,0,1800*18",
                              "PSRF104,0.0,0.0,0.0,96000,100,100,12,4*04"}) {
    const std::string text(command);
    const size_t star = text.find('*');
    // The checksum covers the text before '*', and the two digits after it are hexadecimal: "2A"
    // is 42.
    EXPECT_EQ(nmea_test::Checksum(text.substr(0, star)), std::stoul(text.substr(star + 1), nullptr, 16)) << command;
  }
}

TEST(NmeaParse, GgaGivesPositionTimeQualityAndFeet) {
  const GpsFix fix = Parsed(nmea_test::kStandardGga);
  // The first two digits are degrees and the rest are minutes: 4807.038 is 48 + 7.038 / 60 =
  // 48.1173. A longitude has three degree digits, so 01131.000 is 11 + 31 / 60.
  EXPECT_DOUBLE_EQ(fix.latitude, 48.0 + 7.038 * 0.016666666666666666);
  EXPECT_NEAR(fix.latitude, 48.1173, 1e-9);
  EXPECT_NEAR(fix.longitude, 11.516666666, 1e-8);
  EXPECT_EQ(fix.hour, 12);
  EXPECT_EQ(fix.minute, 35);
  EXPECT_EQ(fix.second, 19);
  EXPECT_EQ(fix.fixQuality, 1);
  // The sentence gives metres and the fix holds feet: 545.4 * 3.281 = 1789.4574.
  EXPECT_NEAR(fix.altitude, 545.4 * 3.281, 1e-9);
}

// One RMC sentence, given as its fields after the sentence name, and the fix expected from it. A
// zero date means that the sentence set none.
struct RmcCase {
  const char* name;
  std::vector<std::string> fields;
  char status;
  double latitude, longitude, speed, course;
  int year, month, day;
};

TEST(NmeaParse, RmcTable) {
  // South and west make the coordinates negative. Speeds are knots times 1.15, so 10.0 gives 11.5
  // mph, and 2.5 gives 2.875, which is under 3 mph and therefore keeps course 77 in place of 90.
  // Two-digit years count from 2000, so 99 is 2099. An empty status becomes 'Z', and an 'A'
  // without a readable position becomes 'V'.
  const RmcCase cases[] = {
      {"south west",
       {"235959", "A", "3347.0873", "S", "07018.8938", "W", "10.0", "181.5", "311299"},
       'A',
       -(33 + 47.0873 / 60),
       -(70 + 18.8938 / 60),
       11.5,
       181.5,
       2099,
       12,
       31},
      {"2.5 knots keep the course",
       {"010203", "A", "4807.038", "N", "01131.000", "E", "2.5", "90.0", "010224"},
       'A',
       48.1173,
       11.5166666667,
       2.875,
       77,
       2024,
       2,
       1},
      {"empty status",
       {"010203", "", "4807.038", "N", "01131.000", "E", "", "", ""},
       'Z',
       48.1173,
       11.5166666667,
       0,
       77,
       0,
       0,
       0},
      {"warning",
       {"010203", "V", "4807.038", "N", "01131.000", "E", "", "", ""},
       'V',
       48.1173,
       11.5166666667,
       0,
       77,
       0,
       0,
       0},
      {"empty position withdraws A", {"010203", "A", "", "", "", "", "", "", ""}, 'V', 0, 0, 0, 77, 0, 0, 0},
      {"short position withdraws A", {"010203", "A", "48", "N", "011", "E", "", "", ""}, 'V', 0, 0, 0, 77, 0, 0, 0},
      {"poles and date line",
       {"000000", "A", "9000.000", "S", "18000.000", "W", "", "", ""},
       'A',
       -90,
       -180,
       0,
       77,
       0,
       0,
       0},
      {"position without fraction",
       {"000000", "A", "4807", "N", "01131", "E", "", "", ""},
       'A',
       48 + 7 / 60.0,
       11 + 31 / 60.0,
       0,
       77,
       0,
       0,
       0},
      {"short date and time ignored",
       {"01", "A", "4807.038", "N", "01131.000", "E", "", "", "0102"},
       'A',
       48.1173,
       11.5166666667,
       0,
       77,
       0,
       0,
       0},
  };
  for (const auto& c : cases) {
    GpsFix start{};
    // A starting course other than 0 separates the rows that keep it from a parser that writes 0
    // for an empty field.
    start.course = 77;
    const GpsFix fix = Parsed(Sentence("GNRMC", c.fields), start);
    EXPECT_EQ(fix.status, c.status) << c.name;
    EXPECT_NEAR(fix.latitude, c.latitude, 1e-9) << c.name;
    EXPECT_NEAR(fix.longitude, c.longitude, 1e-9) << c.name;
    EXPECT_NEAR(fix.speed, c.speed, 1e-9) << c.name;
    EXPECT_NEAR(fix.course, c.course, 1e-9) << c.name;
    EXPECT_EQ(fix.year, c.year) << c.name;
    EXPECT_EQ(fix.month, c.month) << c.name;
    EXPECT_EQ(fix.day, c.day) << c.name;
  }
}

TEST(NmeaParse, GgaWithoutPositionNeverLeavesValidStatusAtZero) {
  // The fix starts with status 'A' and a position. A GGA whose position fields are empty must
  // clear both coordinates and the status together, since 'A' beside 0, 0 would pass for a real
  // place.
  const GpsFix fix =
      Parsed(Sentence("GPGGA", {"120000", "", "", "", "", "0", "", "", "", "", "", "", "", ""}), ValidFix());
  EXPECT_EQ(fix.status, 'V');
  EXPECT_EQ(fix.latitude, 0);
  EXPECT_EQ(fix.longitude, 0);
  // A later RMC with a position brings 'A' back with that position.
  const GpsFix again = Parsed(Sentence("GPRMC", {"120001", "A", "4807.038", "N", "01131.000", "E", "", "", ""}), fix);
  EXPECT_EQ(again.status, 'A');
  EXPECT_NEAR(again.latitude, 48.1173, 1e-9);
}

// A position of any other shape drops the sentence whole, whatever its other fields say.
TEST(NmeaParse, DamagedPositionDropsTheSentence) {
  // The accepted shape is exact: two degree digits for latitude and three for longitude, two
  // minute digits below 60, an optional fraction, and one hemisphere letter of the right axis.
  // Most rows break one of these points. This differs from an empty position, which is applied and
  // withdraws the status.
  const struct {
    const char* latitude;
    const char* north;
    const char* longitude;
    const char* east;
  } cases[] = {
      {"4807.038", "N", "1131.000", "E"},    // two longitude degree digits
      {"480.038", "N", "01131.000", "E"},    // one minute digit
      {"04807.038", "N", "01131.000", "E"},  // three latitude degree digits
      {"4860.000", "N", "01131.000", "E"},   // minutes of 60
      {"9000.001", "N", "01131.000", "E"},   // beyond the pole
      {"4807.038", "N", "18000.001", "E"},   // beyond the date line
      {"4807.038", "E", "01131.000", "N"},   // hemispheres swapped
      {"4807.038", "", "01131.000", "E"},    // no hemisphere
      {"4807.038", "NS", "01131.000", "E"}, {"48x7.038", "N", "01131.000", "E"},  {"4807.0x8", "N", "01131.000", "E"},
      {"-4807.038", "N", "01131.000", "E"}, {"4807.038 ", "N", "01131.000", "E"}, {"4807.038", "N", "01131.0.0", "E"},
      {"4807.038", "N", "0113l.000", "E"},
  };
  for (const auto& c : cases) {
    const std::string where = std::string(c.latitude) + "," + c.north + "," + c.longitude + "," + c.east;
    // The whole fix is compared, and the time, speed, course and date in the sentence are good and
    // differ from ValidFix. A parser that stored any of them before it rejected the position would
    // fail here.
    EXPECT_TRUE(
        Parsed(Sentence("GPRMC", {"235959", "A", c.latitude, c.north, c.longitude, c.east, "10.0", "90.0", "311299"}),
               ValidFix()) == ValidFix())
        << "RMC " << where;
    EXPECT_TRUE(
        Parsed(Sentence("GPGGA", {"235959", c.latitude, c.north, c.longitude, c.east, "1", "08", "0.9", "545.4", "M"}),
               ValidFix()) == ValidFix())
        << "GGA " << where;
  }
}

// Other fields out of shape or range are read as empty; the rest of the sentence holds.
TEST(NmeaParse, FieldsOutOfRangeAreNotUsed) {
  // The starting values differ from those in the sentences, so each row shows whether a field was
  // replaced or kept.
  GpsFix start = ValidFix();
  start.speed = 20;
  start.altitude = 100;
  start.hour = 1;
  start.month = 2;
  // A rejected field leaves the earlier value and does not stop its neighbours: speed "-10.0"
  // keeps 20 while course 90.0 is still taken, and hour 25 keeps hour 1 while the position is
  // read. Exponents, "nan" and "inf" are refused although strtod would accept them. A date with
  // month 13 is dropped, so month 2 stays.
  const struct {
    const char* name;
    std::string sentence;
    double speed, course, altitude;
    int hour, month;
  } cases[] = {
      {"good", Sentence("GPRMC", {"120000", "A", "4807.038", "N", "01131.000", "E", "10.0", "90.0", "010324"}), 11.5,
       90, 100, 12, 3},
      {"course 999", Sentence("GPRMC", {"120000", "A", "4807.038", "N", "01131.000", "E", "10.0", "999", "010324"}),
       11.5, 77, 100, 12, 3},
      {"negative speed",
       Sentence("GPRMC", {"120000", "A", "4807.038", "N", "01131.000", "E", "-10.0", "90.0", "010324"}), 20, 90, 100,
       12, 3},
      {"speed nan", Sentence("GPRMC", {"120000", "A", "4807.038", "N", "01131.000", "E", "nan", "inf", "010324"}), 20,
       77, 100, 12, 3},
      {"speed in exponent form",
       Sentence("GPRMC", {"120000", "A", "4807.038", "N", "01131.000", "E", "1e2", "90.0", "010324"}), 20, 90, 100, 12,
       3},
      {"hour 25, month 13",
       Sentence("GPRMC", {"250000", "A", "4807.038", "N", "01131.000", "E", "10.0", "90.0", "011324"}), 11.5, 90, 100,
       1, 2},
      {"time with letters",
       Sentence("GPRMC", {"12000x", "A", "4807.038", "N", "01131.000", "E", "10.0", "90.0", "01o324"}), 11.5, 90, 100,
       1, 2},
      {"altitude -100004 m",
       Sentence("GPGGA", {"120000", "4807.038", "N", "01131.000", "E", "1", "08", "0.9", "-100004", "M"}), 20, 77, 100,
       12, 2},
      {"altitude 1e3", Sentence("GPGGA", {"120000", "4807.038", "N", "01131.000", "E", "1", "08", "0.9", "1e3", "M"}),
       20, 77, 100, 12, 2},
  };
  for (const auto& c : cases) {
    const GpsFix fix = Parsed(c.sentence, start);
    // The position in these sentences is good, so status and latitude must come through whatever
    // the damaged field was.
    EXPECT_EQ(fix.status, 'A') << c.name;
    EXPECT_NEAR(fix.latitude, 48.1173, 1e-9) << c.name;
    EXPECT_NEAR(fix.speed, c.speed, 1e-9) << c.name;
    EXPECT_NEAR(fix.course, c.course, 1e-9) << c.name;
    EXPECT_NEAR(fix.altitude, c.altitude, 1e-9) << c.name;
    EXPECT_EQ(fix.hour, c.hour) << c.name;
    EXPECT_EQ(fix.month, c.month) << c.name;
  }
}

TEST(NmeaParse, OverLongNumbersSaturate) {
  // Thirty nines do not fit in an int. The reading must stop at 2147483647, since signed overflow
  // is undefined; fields with a range of their own then refuse or clamp that value.
  const std::string digits(30, '9');
  const GpsFix fix =
      Parsed(Sentence("GPGGA", {"12" + digits, "4807.038", "N", "01131.000", "E", digits, "", "", digits, "M"}) +
             Sentence("GPGSV", {"1", "1", digits, digits, digits, digits, digits}));
  EXPECT_EQ(fix.fixQuality, 2147483647);
  // The count is clamped to the table size because it tells readers how many entries to look at.
  EXPECT_EQ(fix.satellitesInView, kMaxSatellites);
  EXPECT_EQ(fix.satellites[0].prn, 2147483647);
  EXPECT_EQ(fix.satellites[0].elevation, 0);  // out of range: read as empty
  EXPECT_EQ(fix.altitude, 0);
}

TEST(NmeaParse, GsaMarksUsedPrnsAndCountsOnesBeyondTheTable) {
  GpsFix start{};
  // PRN 9 is marked before the sentence arrives and is not in its list, so the flag must be gone
  // afterwards: a GSA replaces the used set and does not add to it.
  start.usedFlags[9] = 1;
  const GpsFix fix = Parsed(
      Sentence("GPGSA", {"A", "3", "04", "40", "00", "31", "", "07", "", "", "", "", "", "", "2.5", "1.3", "2.1"}),
      start);
  EXPECT_EQ(fix.fixMode, 3);
  EXPECT_EQ(fix.satellitesInUse, 3);  // 04, 40, 31: "00" is skipped, the empty field ends the list
  EXPECT_EQ(fix.usedFlags[4], 1u);
  EXPECT_EQ(fix.usedFlags[31], 1u);
  EXPECT_EQ(fix.usedFlags[7], 0u);
  EXPECT_EQ(fix.usedFlags[9], 0u);
  // The three dilution values are read from their fixed places, fields 14 to 16 after the sentence
  // name, so the early end of the satellite list does not shift them.
  EXPECT_DOUBLE_EQ(fix.pdop, 2.5);
  EXPECT_DOUBLE_EQ(fix.hdop, 1.3);
  EXPECT_DOUBLE_EQ(fix.vdop, 2.1);
}

// A message holds four satellites, so message m begins at entry (m - 1) * 4. Message 3 therefore
// puts PRN 17 at entry 8 and PRN 33 at entry 9. Message numbers 9 and 0 would begin at 32 and -4,
// and must be dropped before they are used as an index.
TEST(NmeaParse, GsvFillsItsFourEntriesInTableOrder) {
  GpsFix start{};
  start.usedFlags[17] = 1;
  const GpsFix fix =
      Parsed(Sentence("GPGSA", {"A", "3", "17"}) +
                 Sentence("GPGSV", {"3", "3", "99", "17", "45", "270", "38", "33", "05", "010", "", "", "", "", ""}) +
                 Sentence("GPGSV", {"3", "9", "11", "01", "01", "001", "01"}) +
                 Sentence("GPGSV", {"3", "0", "11", "01", "01", "001", "01"}),
             start);
  EXPECT_EQ(fix.satellitesInView, kMaxSatellites);  // 99 clamped; messages 9 and 0 ignored
  const GpsSatellite& s = fix.satellites[8];
  EXPECT_EQ(s.prn, 17);
  // The sentence gives elevation before azimuth: 17, 45, 270, 38 is PRN, elevation, azimuth and
  // signal ratio.
  EXPECT_EQ(s.azimuth, 270);
  EXPECT_EQ(s.elevation, 45);
  // The used mark comes from the flags that the GSA set, so the GSA has to be fed before the GSV;
  // PRN 33 was not in its list and stays 0.
  EXPECT_EQ(s.used, 1);
  EXPECT_EQ(s.snr, 38);
  EXPECT_EQ(fix.channels[8].prn, 17);
  EXPECT_EQ(fix.channels[8].snr, 38);
  EXPECT_EQ(fix.channels[8].used, 1);
  EXPECT_EQ(fix.satellites[9].prn, 33);
  EXPECT_EQ(fix.satellites[9].used, 0);
  EXPECT_EQ(fix.satellites[10].prn, 0);
  EXPECT_EQ(fix.satellites[0].prn, 0);
}

// The satellite table always holds one whole cycle: the last message of a cycle replaces
// the table, and a cycle that lost its first messages leaves their entries empty.
TEST(NmeaParse, GsvCycleReplacesTheTable) {
  // Three full messages fill entries 0 to 11 with PRNs 1 to 12, so anything left over from this
  // cycle is easy to recognise in the shorter cycles that follow.
  const std::string twelve = Sentence("GPGSV", {"3", "1", "12", "1", "10", "10", "30", "2", "20", "20", "30", "3", "30",
                                                "30", "30", "4", "40", "40", "30"}) +
                             Sentence("GPGSV", {"3", "2", "12", "5", "10", "50", "30", "6", "20", "60", "30", "7", "30",
                                                "70", "30", "8", "40", "80", "30"}) +
                             Sentence("GPGSV", {"3", "3", "12", "9", "10", "90", "30", "10", "20", "99", "30", "11",
                                                "30", "11", "30", "12", "40", "12", "30"});
  const GpsFix full = Parsed(twelve);
  ASSERT_EQ(full.satellitesInView, 12);
  ASSERT_EQ(full.satellites[11].prn, 12);

  // The first message of a new cycle leaves the published table alone.
  const std::string firstOfFive = Sentence("GPGSV", {"2", "1", "5", "21", "95", "400", "120", "22", "45", "90", "40",
                                                     "23", "5", "5", "5", "24", "6", "6", "6"});
  const GpsFix half = Parsed(firstOfFive, full);
  // Message 1 of 2 has been read but must not show yet, or readers would see new satellites mixed
  // with old ones.
  EXPECT_TRUE(std::equal(std::begin(half.satellites), std::end(half.satellites), std::begin(full.satellites)));
  EXPECT_EQ(half.satellitesInView, 12);

  // Message 2 of 2 ends the cycle and publishes it: 21 to 24 from the first message and 255 at
  // entry (2 - 1) * 4 = 4. The entries after that must be empty, not PRNs 6 to 12 of the earlier
  // cycle.
  const GpsFix five = Parsed(Sentence("GPGSV", {"2", "2", "5", "255", "50", "180", "35"}), half);
  EXPECT_EQ(five.satellitesInView, 5);
  // The initialiser leaves the remaining elements 0, so the loop also checks that the unused
  // entries are empty.
  const int prns[kMaxSatellites] = {21, 22, 23, 24, 255};
  for (int i = 0; i < kMaxSatellites; ++i) {
    EXPECT_EQ(five.satellites[i].prn, prns[i]) << i;
    EXPECT_EQ(five.channels[i].prn, prns[i]) << i;
  }
  // Elevation 95, azimuth 400 and ratio 120 are out of range: read as empty.
  EXPECT_EQ(five.satellites[0], (GpsSatellite{21, 0, 0, 0, 0}));
  // The order in the braces is PRN, azimuth, elevation, used, signal ratio, with the two angles
  // the other way round from the sentence.
  EXPECT_EQ(five.satellites[4], (GpsSatellite{255, 180, 50, 0, 35}));

  // A cycle entered at its second message: the first message's entries stay empty.
  const GpsFix late = Parsed(Sentence("GPGSV", {"2", "2", "5", "25", "50", "180", "35"}), full);
  // The earlier table held PRN 1 here and PRN 9 at entry 8. Both must be empty now, because a lost
  // message must not be covered up with satellites of the previous cycle.
  EXPECT_EQ(late.satellites[0].prn, 0);
  EXPECT_EQ(late.satellites[4].prn, 25);
  EXPECT_EQ(late.satellites[8].prn, 0);
}

TEST(NmeaParse, FieldsAreViewsOfTheSentence) {
  EXPECT_EQ(NmeaField("a,,c", 0), "a");
  EXPECT_EQ(NmeaField("a,,c", 1), "");
  EXPECT_EQ(NmeaField("a,,c", 2), "c");
  // An index past the last field gives the same empty result as an empty field, so a sentence that
  // ends early reads as one with missing values.
  EXPECT_EQ(NmeaField("a,,c", 3), "");
  EXPECT_EQ(NmeaField("", 0), "");
  // A field has no length limit. The size is taken within the same expression because the view
  // points into a temporary string that is gone after it.
  EXPECT_EQ(NmeaField(std::string(400, 'x') + ",y", 0).size(), 400u);
}

}  // namespace
