// The services' password cipher: RC4 under a fixed key, as upper-case hexadecimal.
#include "places/password_cipher.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The services decipher "&PW=" under this key; it is public, so the value is no secret at rest.
constexpr std::string_view kServiceKey = "QWMVKTRBNZEHAXUDL481526093717";
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr uint8_t kLowByte = 0xFF;

// Overwrites memory the compiler cannot prove dead, so a password does not outlive its use.
void Wipe(void* memory, size_t size) {
  volatile uint8_t* bytes = static_cast<volatile uint8_t*>(memory);
  for (size_t i = 0; i < size; ++i) bytes[i] = 0;
}

// A byte buffer wiped before it is freed.
class SecretBytes {
 public:
  explicit SecretBytes(size_t size) : bytes_(size) {}
  ~SecretBytes() { Wipe(bytes_.data(), bytes_.size()); }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  std::span<uint8_t> Span() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

std::span<const uint8_t> ServiceKey() {
  return {reinterpret_cast<const uint8_t*>(kServiceKey.data()), kServiceKey.size()};
}

}  // namespace

void Rc4Transform(std::span<const uint8_t> key, std::span<uint8_t> data) {
  if (key.empty()) return;
  std::array<uint8_t, 256> state;
  std::iota(state.begin(), state.end(), uint8_t{0});
  uint8_t j = 0;
  for (size_t i = 0; i < state.size(); ++i) {
    j = static_cast<uint8_t>(j + state[i] + key[i % key.size()]);
    std::swap(state[i], state[j]);
  }
  uint8_t i = 0;
  j = 0;
  for (uint8_t& byte : data) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + state[i]);
    std::swap(state[i], state[j]);
    byte ^= state[static_cast<uint8_t>(state[i] + state[j])];
  }
  Wipe(state.data(), state.size());
}

CString CPasswordCipher::EncryptPassword(const CString& password) {
  const size_t length = static_cast<size_t>(password.GetLength());
  SecretBytes narrow(length);
  for (size_t k = 0; k < length; ++k) narrow.Span()[k] = static_cast<uint8_t>(password[static_cast<int>(k)] & kLowByte);
  SecretBytes enciphered(length);
  ApplyRc4(narrow.Span(), ServiceKey(), enciphered.Span());
  return ToHex(enciphered.Span());
}

void CPasswordCipher::ApplyRc4(std::span<const uint8_t> input, std::span<const uint8_t> key,
                               std::span<uint8_t> output) {
  const size_t length = std::min(input.size(), output.size());
  std::copy_n(input.begin(), length, output.begin());
  Rc4Transform(key, output.first(length));
}

CString CPasswordCipher::ToHex(std::span<const uint8_t> bytes) {
  std::u16string digits;
  digits.reserve(bytes.size() * 2);
  for (uint8_t byte : bytes) {
    digits += static_cast<char16_t>(kHexDigits[byte >> 4]);
    digits += static_cast<char16_t>(kHexDigits[byte & 0x0F]);
  }
  return CString(std::move(digits));
}
