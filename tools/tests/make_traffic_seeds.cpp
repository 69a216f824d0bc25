// make_traffic_seeds DIR: the seed corpus of the live-traffic fuzz target, the stored city
// list and traffic file from the reply writer, whole and damaged, each behind the byte that
// picks its reader (0 the city list, 1 the traffic file).
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "online_replies.h"

namespace {

constexpr char kCityList = 0, kTraffic = 1;

std::vector<std::pair<std::string, std::string>> Seeds() {
  std::vector<replies::ListRow> cities;
  for (int i = 0; i < 99; ++i) cities.push_back({"6021" + std::to_string(i), "City " + std::to_string(i)});
  const std::vector<replies::Segment> segments = {
      {6100000, 2550000, 10, 3}, {6100100, 2550000, 50, 9}, {-9000001, 2147483647, -1, 255}};
  const std::vector<replies::Incident> incidents = {
      {"I-5", "Accident", "Left lane closed", "Slow", "E", "Mon 10:00", "Mon 12:00", 61.002, 25.504}};
  const std::vector<replies::MarkedPoint> cameras = {{"Bridge cam", "http://cam/1", 60.998, 25.496}};
  const std::string city(1, '\2');
  return {
      {"list-99", kCityList + replies::Scrambled(replies::ListReply(cities))},
      {"list-rows-without-bang-or-cr", kCityList + replies::Scrambled("A!Alpha\r\nbroken\r\nB!Beta")},
      {"traffic", kTraffic + city + replies::TrafficReply(segments, incidents, cameras)},
      {"traffic-end-first", kTraffic + city + replies::TrafficReply({}, incidents, cameras)},
      {"traffic-no-end-record", kTraffic + city + replies::SegmentRecord(segments[0]) + "Dat"},
      {"traffic-short-records", kTraffic + city + replies::EndRecord() + "a|b|c\r\nx!y!1\r\nCam!l!61!25\r\n"},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_traffic_seeds DIR\n";
    return 2;
  }
  for (const auto& [name, bytes] : Seeds()) {
    std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
      std::cerr << "make_traffic_seeds: cannot write into " << argv[1] << "\n";
      return 1;
    }
  }
  return 0;
}
