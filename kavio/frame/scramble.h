// Byte transforms of stored data. Plain C++ with no other part of the program behind it, so
// that the readers of stored files, their tests and fuzz targets can use it on its own.
#pragma once

#include <span>

// Applies `step` to each byte in place, up to the first byte that was zero before the step.
template <class Step>
void TransformUntilZero(char* data, Step step) {
  if (!data) return;
  for (auto* p = reinterpret_cast<unsigned char*>(data); *p; ++p) *p = step(*p);
}

void StripHighBits(char* data);
void ScrambleAdd80(char* data);
void ScrambleXor9D(char* data);

// Every byte of `bytes` XOR 0x7F, zeros included: the stored form of the online replies and
// of the files made from them, its own inverse. Inline, so that a reader or a writer of those
// files (the program, the tools, the fuzz targets) needs no library behind this header.
inline void ScrambleXor7F(std::span<char> bytes) {
  for (char& byte : bytes) byte = static_cast<char>(byte ^ 0x7F);
}
