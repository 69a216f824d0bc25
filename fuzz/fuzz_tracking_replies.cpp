// The position-sharing service's login and update replies, and the paths built from what
// they hand out. The first byte picks the reply (even: login, odd: update), the rest is the
// text after the marker, each byte one character as the locator request reads it. What
// the readers give must be what the format allows, and no value may add a key to a path.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/utility.h"
#include "places/tracking_replies.h"

namespace {

constexpr double kWorldX = 180 * kMapUnitsPerDegree;
constexpr double kWorldY = 90 * kMapUnitsPerDegree;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

bool Holds(const CString& text, char16_t ch) { return text.Find(ch) >= 0; }

// Keys are the only '&' and '=' of a path whose values were all encoded.
void CheckKeys(const std::string& path, size_t keys) {
  size_t ampersands = 0, equals = 0;
  for (char ch : path) {
    Check(ch > ' ' && ch < 0x7F && ch != '#' && ch != '|' && ch != '!', "a raw byte in a path");
    ampersands += ch == '&';
    equals += ch == '=';
  }
  Check(ampersands == keys - 1 && equals == keys, "a value added or lost a key");
  Check(path.find('?') == path.rfind('?'), "a second '?' in a path");
}

void CheckLogin(const CString& reply) {
  const LoginReply login = ParseLoginReply(reply);
  Check(login.friends.size() <= kMaxFriends, "more than five friends");
  if (!Holds(reply, u'|')) {
    Check(login.token == reply && login.friends.empty(), "a reply without '|' is all token");
    return;
  }
  Check(!Holds(login.token, u'|'), "'|' in the token");
  std::vector<CString> ids;
  for (const SharingFriend& f : login.friends) {
    Check(!Holds(f.id, u'|') && !Holds(f.id, u'!') && !Holds(f.name, u'|'), "a separator in a friend");
    ids.push_back(f.id);
  }
  // "&A=" goes out when the joined identifiers are not empty.
  const bool asked = ids.size() > 1 || (ids.size() == 1 && !ids[0].IsEmpty());
  CheckKeys(TrackingUpdatePath(login.token, {61.5, -25.25, 11, 90}, ids), asked ? 6 : 5);
  CheckKeys(TrackingEndPath(login.token), 1);
  CheckKeys(TrackingLoginPath(login.token, login.token, login.token), 3);
}

void CheckUpdate(const CString& reply) {
  for (const FriendPosition& p : ParseUpdateReply(reply)) {
    Check(!Holds(p.id, u'|') && !Holds(p.id, u'!'), "a separator in an identifier");
    Check(p.position.x >= -kWorldX && p.position.x <= kWorldX && p.position.y >= -kWorldY && p.position.y <= kWorldY,
          "a position outside the world");
  }
  const CString ids[kMaxFriends] = {u"a", u"B", u"c", u"", u"e"};
  FriendTable table;
  table.selectedCount = 2;
  table.selected[0] = table.selected[1] = 1;
  for (POINT& p : table.positions) p = POINT{1, 1};
  ApplyUpdateReply(reply, ids, 3, table);
  for (int i = 2; i < kMaxFriends; ++i)
    Check(table.positions[i].x == 0 && table.positions[i].y == 0, "an unselected friend moved");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::u16string text;
  for (size_t i = 1; i < size; ++i) text += static_cast<char16_t>(data[i]);
  const CString reply(std::move(text));
  if (data[0] % 2 == 0)
    CheckLogin(reply);
  else
    CheckUpdate(reply);
  return 0;
}
