// Logs of real receivers, read as the port delivers them, against an independent decoding
// of the same logs. Where the decoding and this program's rules differ on purpose (course
// kept below 3 mph, a position kept with status 'V'), the check follows the program and
// the differences are counted and printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>

#include "navigation/nmea_receiver.h"
#include "pseudo_terminal.h"
#include "temp_root.h"
#include "worker_clock.h"

namespace {

// The decoding gives speed in metres per second and the fix holds miles per hour, so the speed
// check goes through knots: 5.14444 divided by this is 10 knots, and kMphPerKnot takes it on from
// there.
constexpr double kMetresPerSecondPerKnot = 0.514444;
const char* const kLogs[] = {"bu353s4.log", "garmin17n.log", "gpslim236.log", "haicom-305N.log"};

std::string FixturePath(const std::string& name) { return KAVIO_TEST_DATA "/nmea/" + name; }

// Opened as binary so that line ends arrive as they stand in the log; one trailing '\r' is then
// dropped. A file that cannot be opened gives an empty list rather than an error, which is why
// CheckAgainstDecoding ends by requiring at least one comparison.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A plain text search for the first "key": in the text, not a JSON parser, so the caller must cut
// the text down to one object when keys repeat. An absent key gives nullopt, while a present value
// that is no number reads as 0. true and false become 1 and 0 so that flags compare with integer
// fields.
std::optional<double> Number(std::string_view json, std::string_view key) {
  const std::string quoted = "\"" + std::string(key) + "\":";
  const size_t at = json.find(quoted);
  if (at == std::string_view::npos) return std::nullopt;
  // The copy gives strtod a terminated string, which a string_view does not promise; strtod stops
  // by itself at the comma or brace after the number.
  const std::string rest(json.substr(at + quoted.size(), 32));
  if (rest.starts_with("true")) return 1;
  if (rest.starts_with("false")) return 0;
  return std::strtod(rest.c_str(), nullptr);
}

// Skips '$' and the two talker letters, so "$GPGGA,..." and "$GNGGA,..." both give "GGA". Anything
// of six characters or fewer gives an empty kind, which matches none of the checks.
std::string Kind(const std::string& sentence) { return sentence.size() > 6 ? sentence.substr(3, 3) : ""; }

// A GSA whose satellite list has an empty field before a number: the program's list
// ends at the empty field.
bool HasGapInSatelliteList(const std::string& gsa) {
  // The fields are counted from after the first comma here: 0 and 1 are the two mode fields, and 2
  // to 13 are the twelve satellite places that the loop walks.
  const std::string_view data = std::string_view(gsa).substr(gsa.find(',') + 1);
  bool gap = false;
  for (int i = 2; i < 14; ++i) {
    if (NmeaField(data, i).empty()) {
      gap = true;
    } else if (gap) {
      return true;
    }
  }
  return false;
}

// One log, sentence by sentence, against the objects decoded after each sentence.
void CheckAgainstDecoding(const std::string& log, std::map<std::string, int>& differences) {
  NmeaStream nmea;
  std::string last, lastLine;
  bool cycleFromFirst = false;  // the GSV messages since the last "1 of n" are all there
  int checked = 0;
  for (const std::string& line : Lines(FixturePath(log + ".chk"))) {
    if (line.starts_with("$")) {
      // Lines removed the line end, and the stream is given it back here as a receiver would send
      // it.
      nmea.Feed(line + "\r\n");
      last = Kind(line);
      lastLine = line;
      // This line still begins with "$GPGSV" as field 0, so the message number is field 2:
      // "$GPGSV,3,1,12" gives "1". Once a first message has been seen the flag stays set for the
      // rest of the log.
      if (last == "GSV") cycleFromFirst = cycleFromFirst || NmeaField(line, 2) == "1";
      continue;
    }
    if (!line.starts_with("{")) continue;
    const GpsFix& fix = nmea.Fix();
    const std::string where = log + " after " + last + ": " + line.substr(0, 80);
    // A TPV object is compared only straight after a GGA or RMC, the sentences that carry a
    // position.
    if (line.find("\"TPV\"") != std::string::npos && (last == "GGA" || last == "RMC")) {
      const auto mode = Number(line, "mode");
      if (const auto lat = Number(line, "lat")) {
        EXPECT_NEAR(fix.latitude, *lat, 1e-6) << where;
        EXPECT_NEAR(fix.longitude, *Number(line, "lon"), 1e-6) << where;
        ++checked;
      } else if (fix.latitude != 0) {
        ++differences[log + ": position kept while the decoding reports no fix"];
      }
      if (const auto alt = Number(line, "alt"); alt && last == "GGA") {
        EXPECT_NEAR(fix.altitude, *alt * kFeetPerMetre, 1e-6) << where;
      }
      if (last == "RMC") {
        if (const auto speed = Number(line, "speed")) {
          EXPECT_NEAR(fix.speed, *speed / kMetresPerSecondPerKnot * kMphPerKnot, 2e-3) << where;
        }
        // A differing course is accepted only when the speed is low enough for the program to have
        // kept its earlier course; at a higher speed the check on the next line fails.
        if (const auto track = Number(line, "track"); track && std::fabs(*track - fix.course) > 1e-6) {
          EXPECT_LE(fix.speed, kCourseMinSpeedMph) << where;
          ++differences[log + ": course held below 3 mph"];
        }
        // Status 'A' must go with mode 2 or 3, a fix in two or three dimensions, and any other
        // status with a lower mode.
        if (mode) {
          EXPECT_EQ(fix.status == 'A', *mode >= 2) << where;
        }
      }
      if (const size_t t = line.find("\"time\":\""); t != std::string::npos) {
        // The hour begins 19 characters on: 8 for "time":" itself and 11 for a date such as
        // 2010-01-31T.
        const std::string hms = line.substr(t + 19, 8);
        EXPECT_EQ(fix.hour, std::stoi(hms.substr(0, 2))) << where;
        EXPECT_EQ(fix.minute, std::stoi(hms.substr(3, 2))) << where;
        EXPECT_EQ(fix.second, std::stoi(hms.substr(6, 2))) << where;
      }
    }
    if (line.find("\"SKY\"") != std::string::npos) {
      if (const auto used = Number(line, "uSat"); used && last == "GSA") {
        if (HasGapInSatelliteList(lastLine)) {
          ++differences[log + ": GSA list ends at its first empty field"];
        } else {
          EXPECT_EQ(fix.satellitesInUse, *used) << where;
        }
      }
      if (line.find("\"satellites\"") != std::string::npos && last == "GSV" && !cycleFromFirst) {
        ++differences[log + ": GSV cycle entered after its first message"];
      } else if (line.find("\"satellites\"") != std::string::npos && last == "GSV") {
        EXPECT_EQ(fix.satellitesInView, *Number(line, "nSat")) << where;
        // The satellites are cut out one object at a time, up to the closing brace, so that Number
        // finds the keys of this satellite and not those of a later one. Entry i is compared with
        // the i-th object, so the order of the table is checked as well.
        size_t at = line.find("{\"PRN\"");
        for (int i = 0; at != std::string::npos && i < kMaxSatellites; ++i) {
          const size_t end = line.find('}', at);
          const std::string_view sat = std::string_view(line).substr(at, end - at);
          const GpsSatellite& s = fix.satellites[i];
          EXPECT_EQ(s.prn, *Number(sat, "PRN")) << where << " #" << i;
          EXPECT_EQ(s.elevation, *Number(sat, "el")) << where << " #" << i;
          EXPECT_EQ(s.azimuth, *Number(sat, "az")) << where << " #" << i;
          // The decoding may leave out the signal strength of a satellite; the table holds 0 for
          // it.
          EXPECT_EQ(s.snr, Number(sat, "ss").value_or(0)) << where << " #" << i;
          EXPECT_EQ(s.used, *Number(sat, "used")) << where << " #" << i;
          at = line.find("{\"PRN\"", end);
        }
        ++checked;
      }
    }
  }
  // Without this a missing log, or one with nothing comparable in it, would pass.
  EXPECT_GT(checked, 0) << log;
}

TEST(RealReceivers, FixesAgreeWithTheIndependentDecoding) {
  std::map<std::string, int> differences;
  for (const char* log : kLogs) CheckAgainstDecoding(log, differences);
  for (const auto& [what, count] : differences) std::cout << "differs by design: " << what << " (" << count << ")\n";
}

TEST(RealReceivers, TheWorkerPublishesWhatTheStreamReadsThroughAPort) {
  TempDataRoot root;
  WorkerClock clock;
  PseudoTerminal pty;
  pty.Register(u"COM3:");
  // The uneven sizes, used in rotation, cut sentences at arbitrary places, down to a single byte,
  // so a sentence has to be put together across reads.
  const size_t chunkSizes[] = {1, 17, 64, 333, 1024, 5, 700};
  for (const char* log : kLogs) {
    std::ifstream in(FixturePath(log), std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << log;

    CNmeaReceiver receiver;
    ASSERT_TRUE(receiver.Start(u"COM3:", 4800));
    // Seeded with the receiver's own starting fix, before any byte is sent, so that the two can be
    // compared whole from the first chunk on.
    NmeaStream expected(receiver.Snapshot());
    size_t offset = 0;
    for (int i = 0; offset < bytes.size(); ++i) {
      const std::string chunk = bytes.substr(offset, chunkSizes[i % std::size(chunkSizes)]);
      offset += chunk.size();
      pty.Send(chunk);
      // The chunk must have reached the port before the clock moves; otherwise the worker's read
      // could find only part of it, and the two fixes would differ through timing alone.
      pty.WaitBuffered(chunk.size());
      clock.RunFor(CNmeaReceiver::kReadPeriodMs);
      expected.Feed(chunk);
      ASSERT_TRUE(receiver.Snapshot() == expected.Fix()) << log << " chunk " << i;
    }
    receiver.StopAndWait();
    receiver.ClosePort();
  }
}

}  // namespace
