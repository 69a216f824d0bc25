// Map and index texts are 8-bit Latin-1: each byte is the character of the same code, so
// widening needs no code page and never fails.
#pragma once

#include <string>
#include <string_view>

#include "platform/cstring.h"

namespace kavio {

inline CString WidenLatin1(std::string_view bytes) {
  std::u16string wide(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) wide[i] = static_cast<unsigned char>(bytes[i]);
  return CString(std::move(wide));
}

}  // namespace kavio
