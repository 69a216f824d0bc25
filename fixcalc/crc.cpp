// CRC-16/XMODEM (polynomial 0x1021, most significant bit first, initial value
// 0, no final XOR) with an optional byte mask, for checking cached records.
#include <array>

#include "arith_internal.h"

namespace fixcalc {

namespace {

constexpr uint16_t kPolynomial = 0x1021;

constexpr std::array<uint16_t, 256> makeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned byte = 0; byte < table.size(); ++byte) {
    uint16_t crc = static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ kPolynomial : crc << 1);
    }
    table[byte] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = makeCrcTable();

}  // namespace

uint16_t crc16(const uint8_t* data, const uint8_t* mask, int32_t length) {
  if (data == nullptr || length < 1) return 0;
  uint16_t crc = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (mask != nullptr && mask[i] == 0) continue;
    crc = static_cast<uint16_t>(kCrcTable[(crc >> 8) ^ data[i]] ^ (crc << 8));
  }
  return crc;
}

}  // namespace fixcalc

extern "C" uint16_t FcCrc(const uint8_t* data, const uint8_t* mask, int32_t length) {
  return fixcalc::crc16(data, mask, length);
}
