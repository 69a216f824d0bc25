// The "&PW=" value of the online services: the password enciphered with RC4 under the
// services' fixed key, written as upper-case hexadecimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "ui/afxwin.h"

// RC4 over `data` in place under `key` (standard key schedule, no keystream bytes dropped).
// Lengths, not terminators: a zero byte is enciphered like any other.
void Rc4Transform(std::span<const uint8_t> key, std::span<uint8_t> data);

class CPasswordCipher : public CCmdTarget {
 public:
  // Two digits per character of the password (each keeps its low byte); "" for "".
  CString EncryptPassword(const CString& password);
  // `input` enciphered under `key` into `output` (as many bytes as `input`).
  void ApplyRc4(std::span<const uint8_t> input, std::span<const uint8_t> key, std::span<uint8_t> output);
  // `bytes` as "%02X" digits.
  CString ToHex(std::span<const uint8_t> bytes);
};
