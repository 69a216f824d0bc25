// The services' bases from the profile: "[scheme://]a.b.c.d[:port]" per value.
#include "places/online_servers.h"

#include <arpa/inet.h>

#include <charconv>
#include <string>

#include "frame/profile_settings.h"

namespace {

constexpr int kFamilies = 2;
// Rows are the server families; columns follow the numeric order of ServerRole, which ServiceBase
// uses as an index, so the two must change together.
constexpr LPCTSTR kValueNames[kFamilies][3] = {
    {u"OnlinePrimary0", u"OnlineSecondary0", u"OnlineMap0"},
    {u"OnlinePrimary1", u"OnlineSecondary1", u"OnlineMap1"},
};
constexpr std::string_view kSchemeEnd = "://";
constexpr int kDefaultPort = 80;
constexpr int kHighestPort = 65535;
// A port that no connection can use, so a malformed value fails like an unreachable server.
constexpr int kUnusablePort = 0;
constexpr char16_t kLowByte = 0xFF;

CString ProfileValue(LPCTSTR name) {
  CWinApp* app = AfxGetApp();
  return app ? app->GetProfileString(kSettings, name, u"") : CString();
}

int ParsePort(std::string_view text) {
  int port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // The digits must fill the whole text: "8080" gives 8080, while "80x", "0", "70000" and an empty
  // text give kUnusablePort.
  if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > kHighestPort) return kUnusablePort;
  return port;
}

platform::HttpBase ParseBase(const CString& value) {
  platform::HttpBase base;
  if (value.IsEmpty()) return base;
  std::string_view text;
  const std::string utf8 = value.ToUtf8();
  text = utf8;
  if (const size_t schemeEnd = text.find(kSchemeEnd); schemeEnd != std::string_view::npos) {
    base.scheme = std::string(text.substr(0, schemeEnd));
    text.remove_prefix(schemeEnd + kSchemeEnd.size());
  }
  if (const size_t colon = text.find(':'); colon != std::string_view::npos) {
    base.port = ParsePort(text.substr(colon + 1));
    text = text.substr(0, colon);
  } else {
    base.port = kDefaultPort;
  }
  base.host = std::string(text);
  return base;
}

}  // namespace

platform::HttpBase ServiceBase(int serverSite, ServerRole role) {
  // Any site other than 0 selects family 1, so the index stays within the table.
  const int family = serverSite == 0 ? 0 : 1;
  CString value = ProfileValue(kValueNames[family][static_cast<int>(role)]);
  // Family 0 keeps its maps on its primary host unless told otherwise.
  if (value.IsEmpty() && family == 0 && role == ServerRole::kMap) value = ProfileValue(kValueNames[0][0]);
  return ParseBase(value);
}

// inet_pton takes dotted IPv4 only, so a host name is refused without a lookup; a malformed port
// arrives as 0 and fails the range check.
bool IsUsableBase(const platform::HttpBase& base) {
  in_addr address{};
  return (base.scheme == "http" || base.scheme == "https") && inet_pton(AF_INET, base.host.c_str(), &address) == 1 &&
         base.port >= 1 && base.port <= kHighestPort;
}

std::string RequestTarget(const CString& path) {
  std::string target;
  target.reserve(static_cast<size_t>(path.GetLength()));
  // Keeps one byte per UTF-16 unit: U+00E9 becomes byte 0xE9, but a unit above U+00FF loses its
  // high byte, so U+0141 would turn into "A".
  for (char16_t ch : path.str()) target += static_cast<char>(ch & kLowByte);
  return target;
}
