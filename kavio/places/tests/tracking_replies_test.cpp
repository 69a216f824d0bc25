// The position-sharing service's paths and replies, read as the service writes them.
#include "places/tracking_replies.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "frame/utility.h"

namespace {

// Checks the texts exchanged with the position-sharing service in both directions: login and
// update replies are parsed, and request paths are built. Friend is a plain UTF-8 copy of a parsed
// friend, whose defaulted comparison lets whole lists be compared at once. The update tests fill a
// FriendTable, apply a reply and read the positions back, with zero standing for an unknown place.
// Tests that read or print coordinates switch the locale of the whole process and restore it at
// their end.
struct Friend {
  std::string id, name;
  bool operator==(const Friend&) const = default;
};

std::vector<Friend> Friends(const LoginReply& login) {
  std::vector<Friend> friends;
  for (const SharingFriend& f : login.friends) friends.push_back({f.id.ToUtf8(), f.name.ToUtf8()});
  return friends;
}

// A record is split at its first "!", so "a!An!na" gives the id "a" and the name "An!na". Either
// side may be empty, while the empty record in "T||!Nobody|" has no "!" and is dropped.
TEST(TrackingReplies, LoginTokenAndFriends) {
  const struct {
    const char* reply;
    std::string token;
    std::vector<Friend> friends;
  } cases[] = {
      {"TOK1|a1!Anna|b2!Bo|", "TOK1", {{"a1", "Anna"}, {"b2", "Bo"}}},
      // Without "|" the whole reply is the token.
      {"TOK1 a1!Anna", "TOK1 a1!Anna", {}},
      {"", "", {}},
      {"T+1|", "T+1", {}},
      // Six friends keep the first five; a record without "!" is no friend and takes no place.
      {"T|x|a!A|b!B|c!C|d!D|e!E|f!F|", "T", {{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}, {"e", "E"}}},
      // A last record without its "|" is not read; a name may hold "!".
      {"T|a!An!na|b!Bo", "T", {{"a", "An!na"}}},
      {"T||!Nobody|c!|", "T", {{"", "Nobody"}, {"c", ""}}},
  };
  for (const auto& c : cases) {
    const LoginReply login = ParseLoginReply(CString::FromUtf8(c.reply));
    EXPECT_EQ(login.token.ToUtf8(), c.token) << c.reply;
    EXPECT_EQ(Friends(login), c.friends) << c.reply;
  }
}

// Not zero, so a position that ApplyUpdateReply forgot to clear can't pass for an unknown one.
constexpr POINT kStale{111, 222};

// The cast cuts toward zero. The table gives -12.5 degrees as the literal -9320675 to check this
// without the helper; rounding down would give -9320676.
LONG Units(double degrees) { return static_cast<LONG>(degrees * kMapUnitsPerDegree); }

TEST(TrackingReplies, UpdateMovesOnlySelectedFriendsItNames) {
  const CString ids[kMaxFriends] = {u"a1", u"b2", u"c3", u"d4", u"e5"};
  const struct {
    const char* reply;
    // x is the longitude and y the latitude, the reverse of their order in the reply. An empty
    // value expects zero in both, not the stale position.
    POINT first;  // friend a1, selected
    const char* why;
  } cases[] = {
      {"a1!61.5!25.25|", {Units(25.25), Units(61.5)}, "plain"},
      {"A1!-12.5!-45.25!moving!fast|", {Units(-45.25), -9320675}, "case, sign toward zero, extra"},
      {"a1!61.5|", {}, "one \"!\" only"},
      {"a1!61.5!25.25", {}, "no closing \"|\""},
      {"a1!90.5!25|", {}, "north of the pole"},
      {"a1!61!180.01|", {}, "beyond the date line"},
      {"a1!1e999!25|", {}, "infinite"},
      {"a1!nan!25|", {}, "not a number"},
      {"a1!abc!25x|", {Units(25), 0}, "garbage reads as the C library does"},
      {"zz!61!25|", {}, "someone else"},
      {"", {}, "empty"},
  };
  // Numbers in the C notation whatever the program's locale.
  const char* saved = std::setlocale(LC_ALL, nullptr);
  // Copied because the next setlocale call may overwrite the text that the returned pointer refers
  // to.
  const std::string previous = saved ? saved : "C";
  // German writes a decimal comma, so a parser that followed the locale would stop at the point
  // and read 61.5 as 61.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  for (const auto& c : cases) {
    FriendTable table;
    table.selectedCount = 2;
    // c3 is selected too but no reply in the table names it, so its stale position must be cleared
    // as well.
    table.selected[0] = table.selected[2] = 1;
    for (POINT& p : table.positions) p = kStale;
    ApplyUpdateReply(CString::FromUtf8(c.reply), ids, 3, table);
    EXPECT_EQ(table.positions[0].x, c.first.x) << c.why;
    EXPECT_EQ(table.positions[0].y, c.first.y) << c.why;
    for (int i = 1; i < kMaxFriends; ++i) EXPECT_EQ(table.positions[i].x | table.positions[i].y, 0) << c.why << i;
  }
  // An unselected friend, and one beyond the count, stay unknown though the reply names them.
  FriendTable table;
  table.selectedCount = 1;
  // selectedCount is 1 while three flags are set, and c3 still gets its position: the flags pick
  // the friends. d4 is flagged but lies at index 3, outside the three ids passed in.
  table.selected[0] = table.selected[2] = table.selected[3] = 1;
  ApplyUpdateReply(u"b2!60!25|c3!60.5!25.5|d4!60!25|", ids, 3, table);
  EXPECT_EQ(table.positions[1].x, 0);
  EXPECT_EQ(table.positions[2].x, Units(25.5));
  EXPECT_EQ(table.positions[2].y, Units(60.5));
  EXPECT_EQ(table.positions[3].x, 0);
  std::setlocale(LC_ALL, previous.c_str());
}

TEST(TrackingReplies, AskedFriendsNeedAConfirmedSelection) {
  const CString ids[kMaxFriends] = {u"a1", u"b2", u"c3", u"d4", u"e5"};
  FriendTable table;
  // All five flags are set, yet the list stays empty until selectedCount is no longer zero.
  for (int& s : table.selected) s = 1;
  EXPECT_TRUE(AskedFriendIds(table, ids, 3).empty()) << "no selection confirmed";
  table.selectedCount = 2;
  // Leaves b2 out by its flag, while d4 and e5 keep theirs and are left out by the count of three.
  table.selected[1] = 0;
  EXPECT_EQ(AskedFriendIds(table, ids, 3), (std::vector<CString>{u"a1", u"c3"})) << "checked ones of the three";
}

TEST(TrackingReplies, PathsEncodeEachValue) {
  // The coordinates in the C notation whatever the program's locale.
  const char* saved = std::setlocale(LC_ALL, nullptr);
  const std::string previous = saved ? saved : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  // The first value goes out as N and the second as W with its sign unchanged. Six decimals round
  // 61.1234567 to 61.123457. A bare "+" joins the ids, so a plus inside an id has to become %2B;
  // without ids the A parameter is absent.
  const SharedFix fix{61.1234567, -25.5, 15, 270};
  const struct {
    std::string path, expected;
  } cases[] = {
      {TrackingLoginPath(u"Ann Lee&Co", u"C1D89BA16357", u"0000"),
       "/tracking/login.asp?U=Ann%20Lee%26Co&PW=C1D89BA16357&V=0000"},
      {TrackingLoginPath(u"a.b_c~d-e@x", u"D3", u"1#2"), "/tracking/login.asp?U=a.b_c~d-e%40x&PW=D3&V=1%232"},
      {TrackingUpdatePath(u"T+1/2", fix, {}),
       "/tracking/update_position.asp?T=T%2B1%2F2&W=-25.500000&N=61.123457&S=15&H=270"},
      {TrackingUpdatePath(u"T", fix, {u"a1", u"b+2", u"c 3"}),
       "/tracking/update_position.asp?T=T&W=-25.500000&N=61.123457&S=15&H=270&A=a1+b%2B2+c%203"},
      {TrackingUpdatePath(u"T", {0, 0, 0, 0}, {u"a1"}),
       "/tracking/update_position.asp?T=T&W=0.000000&N=0.000000&S=0&H=0&A=a1"},
      {TrackingEndPath(u"T+1&x"), "/tracking/end_trip_session.asp?T=T%2B1%26x"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.path, c.expected);
  std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
