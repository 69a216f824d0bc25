// make_online_reply_seeds DIR: the seed corpus of the online-replies fuzz target, replies of
// the reply writer behind the byte that picks their reader (0 the reply store, 1 the locator
// reply, 2 the area reply). A store seed carries its mode byte and three chunk sizes first.
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "online_replies.h"

namespace {

constexpr char kStore = 0, kLocator = 1, kArea = 2;
// Mode choices of the store seeds: text, binary, and text with every byte scrambled.
constexpr char kText = 0, kBinary = 1, kScrambledText = 3;
// Chunk sizes that cut the marker and CR LF: 1, 2 and 9 bytes, and 513 bytes with 7 and 64.
const std::string kSmallChunks = {0, 1, 8};
const std::string kMixedChunks = {static_cast<char>(0x90), 6, 63};

std::string Store(char mode, const std::string& chunks, const std::string& reply) {
  return kStore + std::string(1, mode) + chunks + reply;
}

std::vector<std::pair<std::string, std::string>> Seeds() {
  const std::vector<replies::ListRow> rows = {{"60210", "Helmi"}, {"60211", "Kallio"}, {"60212", "Tori"}};
  const std::vector<replies::Friend> friends = {{"17", "Aino", 61.5, 23.75}, {"18", "Eero", -33.25, 151.125}};
  const std::string list = replies::ListReply(rows);
  return {
      {"store-list", Store(kText, kSmallChunks, list)},
      {"store-categories", Store(kText, kMixedChunks, replies::CategoryListReply(rows))},
      {"store-last-line-open", Store(kText, kSmallChunks, list + "60213!Satama")},
      {"store-no-marker", Store(kText, kMixedChunks, "60210!Helmi\r\n")},
      {"store-error", Store(kText, kSmallChunks, replies::ErrorReply("Not registered"))},
      {"store-binary", Store(kBinary, kMixedChunks, replies::TrafficReply({{6100000, 2550000, 10, 3}}, {}, {}))},
      {"store-scrambled", Store(kScrambledText, kSmallChunks, list)},
      {"locator-login", kLocator + replies::LoginReply("T0k3n", friends)},
      {"locator-update", kLocator + replies::Marker() + replies::UpdateReply(friends)},
      {"locator-error", kLocator + replies::ErrorReply("Wrong password")},
      {"locator-marker-only", kLocator + std::string("$BRISEL")},
      {"area", kArea + replies::AreaReply("Lehtola", "181234", "61.500000", "23.750000") + "TGX"},
      {"area-far", kArea + replies::AreaReply("Edge_1", "1", "-90.000000", "180.000000")},
      {"area-dotted-name", kArea + replies::AreaReply("a..b", "12", "61.5", "23.7")},
      {"area-zero-size", kArea + replies::AreaReply("Map", "0", "61.5", "23.7")},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_online_reply_seeds DIR\n";
    return 2;
  }
  for (const auto& [name, bytes] : Seeds()) {
    std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
      std::cerr << "make_online_reply_seeds: cannot write into " << argv[1] << "\n";
      return 1;
    }
  }
  return 0;
}
