/*
 * Rewrites zero-terminated bytes in place: clearing the top bit, flipping it (adding 0x80 wraps,
 * so 0x41 becomes 0xC1 and back), or XOR with 0x9D.
 */
#include "frame/scramble.h"

void StripHighBits(char* data) {
  TransformUntilZero(data, [](unsigned char b) { return static_cast<unsigned char>(b & 0x7F); });
}

void ScrambleAdd80(char* data) {
  TransformUntilZero(data, [](unsigned char b) { return static_cast<unsigned char>(b + 0x80); });
}

void ScrambleXor9D(char* data) {
  TransformUntilZero(data, [](unsigned char b) { return static_cast<unsigned char>(b ^ 0x9D); });
}
