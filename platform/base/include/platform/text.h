// Conversions between the program's UTF-16 text and the host's UTF-8 (file names,
// environment, command line). Invalid input becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace platform
