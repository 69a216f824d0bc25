// Text conversion at the 8-bit boundary and the byte transforms of stored data.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>
#include <string>

#include "frame/utility.h"

namespace {

std::u16string Widen(const std::string& narrow) {
  std::u16string wide(narrow.size() + 1, u'\xffff');
  char16_t* end = NarrowToWide(narrow.c_str(), wide.data());
  EXPECT_EQ(end, wide.data() + narrow.size());
  EXPECT_EQ(*end, 0);
  wide.pop_back();
  return wide;
}

// Code page 936 bytes decoded by iconv, independently of the code under test.
std::u16string DecodeCp936(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-16LE", "CP936");
  std::u16string out(bytes.size() + 1, 0);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* outPtr = reinterpret_cast<char*>(out.data());
  size_t outLeft = out.size() * 2;
  iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  out.resize((reinterpret_cast<char16_t*>(outPtr) - out.data()));
  return out;
}

TEST(TextConvert, Latin1BytesRoundTrip) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::u16string wide = Widen(all);
  for (size_t i = 0; i < wide.size(); ++i) ASSERT_EQ(wide[i], static_cast<char16_t>(i + 1));
  char back[256];
  ASSERT_TRUE(WideToNarrow(wide.c_str(), back, sizeof back));
  EXPECT_EQ(std::string(back), all);
  CString text;
  NarrowToCString(all.c_str(), text);
  EXPECT_EQ(text.str(), wide);
}

TEST(TextConvert, CharactersFrom256UseCodePage936) {
  struct Case {
    std::u16string wide;
    std::string narrow;
  };
  const Case cases[] = {
      {u"\u4e2d\u6587 N 33\u00b0", "\xd6\xd0\xce\xc4 N 33\xb0"},  // the degree sign stays one byte
      {u"\u0410", "\xa7\xa1"},
      {u"a\u0e01b", "a?b"},  // the code page has no Thai
      {u"\xd800", "?"},      // a lone surrogate
      {u"", ""},
  };
  for (const auto& c : cases) {
    char buffer[32];
    ASSERT_TRUE(WideToNarrow(c.wide.c_str(), buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), c.narrow);
    EXPECT_EQ(WideToNarrowString(c.wide), c.narrow);
  }
  // Characters from 256 come back through the code page, not through NarrowToWide:
  // the two conversions are not inverse there.
  const std::string narrow = WideToNarrowString(u"\u4e2d\u6587");
  EXPECT_EQ(DecodeCp936(narrow), u"\u4e2d\u6587");
  EXPECT_NE(Widen(narrow), u"\u4e2d\u6587");
}

TEST(TextConvert, TextThatDoesNotFitIsRefused) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_FALSE(WideToNarrow(u"abc", buffer, 3));  // one byte short of the terminator
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[3], 'x');
  EXPECT_TRUE(WideToNarrow(u"abc", buffer, 4));
  EXPECT_STREQ(buffer, "abc");
  EXPECT_FALSE(CStringToNarrow(CString(u"a\u4e2d"), buffer, 3));  // two bytes for the character
  EXPECT_TRUE(CStringToNarrow(CString(u"a\u4e2d"), buffer, 4));
  EXPECT_FALSE(WideToNarrow(u"", buffer, 0));

  char16_t wide[8];
  EXPECT_EQ(CStringToWide(CString(u"ab"), wide), wide + 2);
  EXPECT_EQ(std::u16string(wide), u"ab");
}

TEST(TextConvert, TransformsStopAtAByteThatWasZero) {
  using Transform = void (*)(char*);
  struct Case {
    Transform transform;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {ScrambleAdd80,
       std::string("A\x80"
                   "B\0C",
                   5),
       std::string("\xc1\x00\xc2\0C", 5)},
      {ScrambleXor9D,
       std::string("\x9d"
                   "a\0a",
                   4),
       std::string("\x00\xfc\0a", 4)},
      {StripHighBits, std::string("\x80\xc1\0\xc1", 4), std::string("\x00\x41\0\xc1", 4)},
      // Latin letters of the map's code page too, the division sign not.
      {UpperCaseInPlace, std::string("ab\xe9z\xe4\xf7\0q", 8), std::string("AB\xc9Z\xc4\xf7\0q", 8)},
  };
  for (const auto& c : cases) {
    std::string data = c.in;
    c.transform(data.data());
    EXPECT_EQ(data, c.out);
  }
}

// The XOR 0x7F of the online replies and their files runs over every byte, zeros included, and
// undoes itself.
TEST(TextConvert, Xor7FTakesEveryByteAndIsItsOwnInverse) {
  const std::string stored("\x7f\xff\0\x01", 4);
  std::string data = stored;
  ScrambleXor7F(data);
  EXPECT_EQ(data, std::string("\x00\x80\x7f\x7e", 4));
  ScrambleXor7F(data);
  EXPECT_EQ(data, stored);
}

}  // namespace
