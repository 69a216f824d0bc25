// The position-sharing service's requests and replies as plain values: the paths the frame
// sends and what its login and update replies say.
#pragma once

#include <string>
#include <vector>

#include "places/friend_table.h"
#include "ui/afxwin.h"

struct SharingFriend {
  CString id;    // sent in "&A=" and matched in updates
  CString name;  // shown to the user
};

struct LoginReply {
  CString token;
  std::vector<SharingFriend> friends;  // at most kMaxFriends
};

// "token|id!name|id!name|...": every "|" closes a record, a record without "!" is no friend.
// Without any "|" the whole reply is the token.
LoginReply ParseLoginReply(const CString& reply);

struct FriendPosition {
  CString id;
  // Map units; (0, 0) when the record's position lies outside the world.
  POINT position{};
};

// "id!lat!lon[!more]|...": records with fewer than two "!" and a last one without its "|"
// are not read.
std::vector<FriendPosition> ParseUpdateReply(const CString& reply);

// Every friend's position is reset, then the selected friends named in `reply` (identifiers
// compared without case) take theirs.
void ApplyUpdateReply(const CString& reply, const CString (&ids)[kMaxFriends], int friendCount, FriendTable& table);

// What an update reports: degrees, whole mph and whole degrees of heading.
struct SharedFix {
  double latitude = 0;
  double longitude = 0;
  int speed = 0;
  int heading = 0;
};

// The identifiers of the friends asked for, "+" between them: only once a selection was
// confirmed, only the checked ones among the first `friendCount`.
std::vector<CString> AskedFriendIds(const FriendTable& table, const CString (&ids)[kMaxFriends], int friendCount);

// Query values are percent-encoded; the "+" joining friend identifiers stays literal.
std::string TrackingLoginPath(const CString& user, const CString& cipheredPassword, const CString& trackingId);
std::string TrackingUpdatePath(const CString& token, const SharedFix& fix, const std::vector<CString>& askedIds);
std::string TrackingEndPath(const CString& token);
