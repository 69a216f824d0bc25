// The locator reply read as text, apart from the request so that it needs no connection.
#include "places/locator_request.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::u16string_view kServerErrorTag = u"$ERROR|";
constexpr std::u16string_view kMarker = u"$BRISEL";
// The marker and its CR LF.
constexpr size_t kMarkerLineLength = 9;

}  // namespace

LocatorReply ReadLocatorReply(std::string_view reply) {
  std::u16string text;
  text.reserve(reply.size());
  for (char byte : reply) text += static_cast<char16_t>(static_cast<unsigned char>(byte));
  if (const size_t error = text.find(kServerErrorTag); error != std::u16string::npos) {
    return {true, CString(text.substr(error + kServerErrorTag.size()))};
  }
  if (const size_t marker = text.find(kMarker); marker != std::u16string::npos) {
    const size_t start = std::min(text.size(), marker + kMarkerLineLength);
    return {false, CString(text.substr(start))};
  }
  return {false, CString(std::move(text))};
}
