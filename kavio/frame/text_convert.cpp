// Conversions between the program's wide text and the 8-bit text of files and the
// network, and the byte transforms of stored data.
#include <iconv.h>

#include <bit>
#include <cstring>

#include "latin1.h"
#include "scramble.h"
#include "utility.h"

namespace {

static_assert(std::endian::native == std::endian::little, "the code page converter reads UTF-16LE");

constexpr char16_t kFirstWideOnly = 256;
constexpr char kUnmapped = '?';

// One converter per thread: iconv keeps state and is not shared between threads.
class Cp936 {
 public:
  Cp936() : cd_(iconv_open("CP936", "UTF-16LE")) {}
  ~Cp936() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  // The code page bytes of one character, or '?' when it has none.
  std::string Encode(char16_t ch) {
    char out[8];
    char* in = reinterpret_cast<char*>(&ch);
    size_t inLeft = sizeof ch;
    char* outPtr = out;
    size_t outLeft = sizeof out;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::string(1, kUnmapped);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || outPtr == out)
      return std::string(1, kUnmapped);
    return std::string(out, outPtr);
  }

 private:
  iconv_t cd_;
};

}  // namespace

char16_t* NarrowToWide(const char* narrow, char16_t* wide) {
  for (; *narrow; ++narrow, ++wide) *wide = static_cast<unsigned char>(*narrow);
  *wide = 0;
  return wide;
}

std::string WideToNarrowString(std::u16string_view wide) {
  thread_local Cp936 codePage;
  std::string out;
  out.reserve(wide.size());
  for (char16_t ch : wide) {
    if (ch < kFirstWideOnly)
      out += static_cast<char>(ch);
    else
      out += codePage.Encode(ch);
  }
  return out;
}

BOOL WideToNarrow(const char16_t* wide, char* narrow, size_t size) {
  const std::string bytes = WideToNarrowString(wide ? wide : u"");
  if (bytes.size() >= size) {
    if (size > 0) narrow[0] = 0;
    return FALSE;
  }
  std::memcpy(narrow, bytes.c_str(), bytes.size() + 1);
  return TRUE;
}

BOOL CStringToNarrow(const CString& text, char* narrow, size_t size) { return WideToNarrow(text, narrow, size); }

void NarrowToCString(const char* narrow, CString& text) { text = kavio::WidenLatin1(narrow ? narrow : ""); }

char16_t* CStringToWide(const CString& text, char16_t* wide) {
  std::memcpy(wide, text.GetString(), (text.GetLength() + 1) * sizeof(char16_t));
  return wide + text.GetLength();
}

// Map texts are 8-bit Latin letters: they take the same upper case as the program's strings,
// so that a name read from the map matches a search text upper-cased as a string.
void UpperCaseInPlace(char* narrow) {
  TransformUntilZero(narrow, [](unsigned char b) { return static_cast<unsigned char>(UpperCase(b)); });
}
