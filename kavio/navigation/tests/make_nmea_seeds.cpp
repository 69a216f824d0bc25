// Writes the seed corpus of the NMEA fuzz target from the test's sentence builder: a drive
// of the receiver model for each talker, the standard's sentences, and damaged streams.
// Each seed is one byte that picks the read size, then the stream.
//
//   kavio_nmea_seeds <folder>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "nmea_support.h"

using namespace nmea_test;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  std::vector<std::string> streams;
  const std::vector<DrivePoint> drive = {{60.17, 24.94, 0, 0}, {60.171, 24.941, 30, 45}, {-33.9, -70.6, 2.5, 90}};
  for (const char* talker : {"GP", "GN", "GL"}) {
    ReceiverModel model(talker, {2026, 12, 31, 23, 59, 58}, 12);
    streams.push_back(model.Drive(drive));
  }
  const std::string rmc = kStandardRmc;
  streams.push_back(std::string(kStandardGga) + rmc);
  streams.push_back(FlipBit(rmc, 20) + rmc);
  streams.push_back(CutAtStar(rmc, 1) + rmc);
  streams.push_back(LowerCaseChecksum(rmc) + rmc);
  streams.push_back(rmc.substr(0, 30) + "$" + rmc.substr(1));
  streams.push_back(std::string("\0\xff noise\0", 9) + rmc + "$PSRF,1,2*00\r\n");
  streams.push_back(Sentence("GPGSV", {"3", "1", "99", "40", "45", "120", "30"}) +
                    Sentence("GPGSA", {"A", "3", "40", "02", "", "", "", "", "", "", "", "", "", "1.0", "1.0", "1.0"}) +
                    Sentence("GPGSV", {"9", "9", "12", "1", "2", "3", "4"}) + Sentence("GPGSV", {"0", "0", "12"}));
  streams.push_back(Sentence("GPGGA", {"1", "", "", "", "", "1", "", "", std::string(25, '9')}) +
                    Sentence("GPRMC", {"", "", "", "", "", "", std::string(30, '9'), "10", ""}));
  for (size_t i = 0; i < streams.size(); ++i) {
    std::ofstream out(std::string(argv[1]) + "/seed-" + std::to_string(i), std::ios::binary);
    out << static_cast<char>(i * 7 % 64) << streams[i];
  }
  return 0;
}
