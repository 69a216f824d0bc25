// RC4 against the published keystreams, and the services' "&PW=" values.
#include "places/password_cipher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the RC4 core and the password cipher built on it against fixed expected values. The hex
// strings of the tables become bytes through one helper, and results are compared either as bytes
// or as upper-case hex text. The later tests go through the cipher object, and the last compares
// it with the bare transform under the same key.
std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> bytes;
  // Each step passes two digits and one separator, so "b2 39" is read at 0 and 3. An empty string
  // gives no bytes.
  for (size_t i = 0; i + 1 < hex.size(); i += 3)
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

struct KeystreamCase {
  const char* key;
  size_t offset;
  const char* keystream;
};

// RFC 6229: the keystream is the cipher of zero bytes.
TEST(PasswordCipher, CoreReproducesPublishedKeystreams) {
  const KeystreamCase cases[] = {
      {"01 02 03 04 05", 0, "b2 39 63 05 f0 3d c0 27 cc c3 52 4a 0a 11 18 a8"},
      {"01 02 03 04 05", 16, "69 82 94 4f 18 fc 82 d5 89 c4 03 a4 7a 0d 09 19"},
      {"01 02 03 04 05", 4080, "06 83 26 a2 11 84 16 d2 1f 9d 04 b2 cd 1c a0 50"},
      {"01 02 03 04 05", 4096, "ff 25 b5 89 95 99 67 07 e5 1f bd f0 8b 34 d8 75"},
      {"01 02 03 04 05 06 07", 0, "29 3f 02 d4 7f 37 c9 b6 33 f2 af 52 85 fe b4 6b"},
      {"01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18", 0,
       "05 95 e5 7f e5 f0 bb 3c 70 6e da c8 a4 b2 db 11"},
      {"83 32 22 77 2a", 0, "80 ad 97 bd c9 73 df 8a 2e 87 9e 92 a4 97 ef da"},
      {"1a da 31 d5 cf 68 82 21 c1 09 16 39 08 eb e5 1d eb b4 62 27 c6 cc 8b 37 64 19 10 83 32 22 77 2a", 0,
       "dd 5b cb 00 18 e9 22 d4 94 75 9d 7c 39 5d 02 d3"},
  };
  for (const KeystreamCase& c : cases) {
    const std::vector<uint8_t> key = Bytes(c.key);
    const std::vector<uint8_t> expected = Bytes(c.keystream);
    // The transform has no way to start at an offset, so the buffer also covers the keystream
    // before it: offset 4080 needs 4096 bytes, of which the last 16 are compared.
    std::vector<uint8_t> zeros(c.offset + expected.size(), 0);
    Rc4Transform(key, zeros);
    EXPECT_EQ(std::vector<uint8_t>(zeros.begin() + static_cast<long>(c.offset), zeros.end()), expected)
        << c.key << " at " << c.offset;
  }
}

TEST(PasswordCipher, ApplyRc4EnciphersZeroBytesLikeAnyOther) {
  CPasswordCipher cipher;
  const std::vector<uint8_t> key = Bytes("01 02 03 04 05");
  const std::vector<uint8_t> zeros(4, 0);
  // Filled with a value other than zero or the result, so bytes left unwritten fail the
  // comparison.
  std::vector<uint8_t> output(4, 0xAA);
  cipher.ApplyRc4(zeros, key, output);
  EXPECT_EQ(output, Bytes("b2 39 63 05"));
  EXPECT_EQ(cipher.ToHex(output), CString(u"B2396305"));
}

TEST(PasswordCipher, PasswordsUnderTheServiceKey) {
  struct Case {
    std::u16string password;
    const char16_t* value;
  };
  const Case cases[] = {
      {u"secret", u"C1D89BA16357"},
      {u"Se cret", u"E1D8D8B0744634"},
      {u"a", u"D3"},
      {u"", u""},
      // Each character keeps its low byte: U+0161 enciphers as 'a' (0x61).
      {u"\u0161", u"D3"},
  };
  // One object serves all cases, so the keystream must restart for each password: its first byte
  // is B2, which turns 's' (73) into C1 and 'a' (61) into D3.
  CPasswordCipher cipher;
  for (const Case& c : cases) EXPECT_EQ(cipher.EncryptPassword(CString(c.password)), CString(c.value));
}

TEST(PasswordCipher, CharacterWithZeroLowByteDoesNotCutThePassword) {
  CPasswordCipher cipher;
  const std::string key = "QWMVKTRBNZEHAXUDL481526093717";
  std::vector<uint8_t> narrowed = {'s', 'e', 0, 'c', 'r', 'e', 't'};
  Rc4Transform({reinterpret_cast<const uint8_t*>(key.data()), key.size()}, narrowed);
  const CString value = cipher.EncryptPassword(CString(u"se\u0100cret"));
  // Seven characters give two digits each; a value cut at the zero byte would have four.
  EXPECT_EQ(value.GetLength(), 14);
  EXPECT_EQ(value, cipher.ToHex(narrowed));
}

}  // namespace
