// The position-sharing service's requests and replies.
#include "places/tracking_replies.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "frame/leading_number.h"
#include "frame/utility.h"
#include "places/query_text.h"

namespace {

// Cuts the service's text replies into a token, friends and map positions, and builds the request
// paths sent to it. Both parsers split records with ClosedRecords, then fields by the first
// separators found. ApplyUpdateReply matches the parsed positions to the friend table by
// identifier, so ids, table.selected and table.positions must share one index order.
// AskedFriendIds filters by that same order, and its result is what TrackingUpdatePath joins.
constexpr char16_t kRecordEnd = u'|';
constexpr char16_t kFieldEnd = u'!';
constexpr double kWorldLatitude = 90;
constexpr double kWorldLongitude = 180;
constexpr int kCoordinateDecimals = 6;

// The records a reply closes with "|", in order; text after the last "|" is no record.
std::vector<CString> ClosedRecords(const CString& text) {
  std::vector<CString> records;
  // Two adjacent "|" give an empty record; both parsers skip it because it holds no "!".
  for (int start = 0, end; (end = text.Find(kRecordEnd, start)) >= 0; start = end + 1)
    records.push_back(text.Mid(start, end - start));
  return records;
}

// A number beyond the doubles is NaN, so that it places nobody.
double LeadingNumber(const CString& text) { return kavio::LeadingDecimalOrNaN(WideToNarrowString(text.str())); }

// Truncated toward zero, or nothing outside the world (NaN and infinities included).
std::optional<POINT> MapPoint(double latitude, double longitude) {
  // Negated so that NaN, which fails every comparison, is refused here; testing with ">" would let
  // it reach the cast to LONG.
  if (!(std::fabs(latitude) <= kWorldLatitude && std::fabs(longitude) <= kWorldLongitude)) return std::nullopt;
  return POINT{static_cast<LONG>(MapUnitsFromDegrees(longitude)), static_cast<LONG>(MapUnitsFromDegrees(latitude))};
}

// The C locale's "%f", so that a comma locale never reaches the service.
std::string Degrees(double value) {
  char text[64];
  // to_chars writes no terminating NUL, so the string is built from the returned end. A value too
  // long for the buffer, such as 1e300, is sent as zero.
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, kCoordinateDecimals);
  return error == std::errc() ? std::string(text, end) : std::string("0.000000");
}

}  // namespace

LoginReply ParseLoginReply(const CString& reply) {
  LoginReply login;
  const int tokenEnd = reply.Find(kRecordEnd);
  if (tokenEnd < 0) {
    login.token = reply;
    return login;
  }
  login.token = reply.Left(tokenEnd);
  for (const CString& record : ClosedRecords(reply.Mid(tokenEnd + 1))) {
    // Tested before each append, so records without "!" take up no place in the limit.
    if (login.friends.size() == kMaxFriends) break;
    const int idEnd = record.Find(kFieldEnd);
    if (idEnd < 0) continue;
    // Only the first "!" splits: "7!Ann!x" gives the name "Ann!x".
    login.friends.push_back({record.Left(idEnd), record.Mid(idEnd + 1)});
  }
  return login;
}

std::vector<FriendPosition> ParseUpdateReply(const CString& reply) {
  std::vector<FriendPosition> positions;
  for (const CString& record : ClosedRecords(reply)) {
    const int idEnd = record.Find(kFieldEnd);
    // A missing first "!" also yields -1, so the one test below covers both separators.
    const int latitudeEnd = idEnd < 0 ? -1 : record.Find(kFieldEnd, idEnd + 1);
    if (latitudeEnd < 0) continue;
    const int longitudeEnd = record.Find(kFieldEnd, latitudeEnd + 1);
    // In "7!61.5!25.5!x" the separators are at 1, 6 and 11, so the longitude is the 4 characters
    // from 7.
    const CString longitude =
        longitudeEnd < 0 ? record.Mid(latitudeEnd + 1) : record.Mid(latitudeEnd + 1, longitudeEnd - latitudeEnd - 1);
    const std::optional<POINT> at =
        MapPoint(LeadingNumber(record.Mid(idEnd + 1, latitudeEnd - idEnd - 1)), LeadingNumber(longitude));
    // A record outside the world is kept at (0, 0), so it can still overwrite an earlier position
    // of the same friend.
    positions.push_back({record.Left(idEnd), at.value_or(POINT{})});
  }
  return positions;
}

void ApplyUpdateReply(const CString& reply, const CString (&ids)[kMaxFriends], int friendCount, FriendTable& table) {
  for (POINT& p : table.positions) p = POINT{};
  const int known = std::min(friendCount, kMaxFriends);
  // No early exit: with repeated identifiers the last record wins, and table rows sharing an
  // identifier all take it.
  for (const FriendPosition& record : ParseUpdateReply(reply))
    for (int i = 0; i < known; ++i)
      if (table.selected[i] && ids[i].CompareNoCase(record.id) == 0) table.positions[i] = record.position;
}

std::vector<CString> AskedFriendIds(const FriendTable& table, const CString (&ids)[kMaxFriends], int friendCount) {
  std::vector<CString> asked;
  // Flags set in table.selected count for nothing while selectedCount is below 1.
  if (table.selectedCount < 1) return asked;
  for (int i = 0; i < std::min(friendCount, kMaxFriends); ++i)
    if (table.selected[i]) asked.push_back(ids[i]);
  return asked;
}

std::string TrackingLoginPath(const CString& user, const CString& cipheredPassword, const CString& trackingId) {
  return "/tracking/login.asp?U=" + QueryValue(user) + "&PW=" + QueryValue(cipheredPassword) +
         "&V=" + QueryValue(trackingId);
}

std::string TrackingUpdatePath(const CString& token, const SharedFix& fix, const std::vector<CString>& askedIds) {
  std::string path = "/tracking/update_position.asp?T=" + QueryValue(token) + "&W=" + Degrees(fix.longitude) +
                     "&N=" + Degrees(fix.latitude) + "&S=" + std::to_string(fix.speed) +
                     "&H=" + std::to_string(fix.heading);
  std::string joined;
  // Each identifier is encoded before joining, which keeps the separator literal.
  for (size_t i = 0; i < askedIds.size(); ++i) joined += (i ? "+" : "") + QueryValue(askedIds[i]);
  if (!joined.empty()) path += "&A=" + joined;
  return path;
}

std::string TrackingEndPath(const CString& token) { return "/tracking/end_trip_session.asp?T=" + QueryValue(token); }
