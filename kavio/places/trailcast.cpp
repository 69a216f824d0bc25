// The frame's side of position sharing: the session with the service, the updates from the
// frame timer and the friends' positions they bring back.
#include <algorithm>

#include "frame/check_list_dlg.h"
#include "frame/main_frame.h"
#include "frame/message_box.h"
#include "navigation/nmea_receiver.h"
#include "places/online_login.h"
#include "places/password_cipher.h"
#include "places/tracking_replies.h"
#include "platform/sound.h"
#include "resources/resource.h"

namespace {

constexpr LPCTSTR kSharingFailed = u"Failed to send tracking data.\r\nTracking stopped";
constexpr LPCTSTR kSelectFriendsTitle = u"Select Friends";
constexpr const char16_t* kUpdateSound = u"Default.wav";
constexpr char kValidFix = 'A';
// The simulation reports twice the speed it drives at.
constexpr double kSimulationSpeedFactor = 0.5;

// Marks the service busy for as long as a request and the messages it shows run: timer 101
// keeps ticking under a modal message, and must not send again meanwhile.
class SharingBusy {
 public:
  explicit SharingBusy(int& busy) : busy_(busy), previous_(busy) { busy_ = 1; }
  ~SharingBusy() { busy_ = previous_; }
  SharingBusy(const SharingBusy&) = delete;
  SharingBusy& operator=(const SharingBusy&) = delete;

 private:
  int& busy_;
  const int previous_;
};

CString Path(const std::string& path) { return CString::FromUtf8(path); }

}  // namespace

void CMainFrame::OnTrailcast() {
  if (!IsMapViewActive()) OnMapView();
  if (sharingOn) {
    EndTrackingSession(1);
    return;
  }
  const std::optional<OnlineLogin> account = TakeOnlineLogin(this);
  if (!account) return;
  CPasswordCipher cipher;
  const CString ciphered = cipher.EncryptPassword(account->password);
  if (!gpsOn) {
    ShowMessageBox(kGpsOffMessage, 1, 0, 0);
    return;
  }
  CString reply;
  {
    const SharingBusy busy(sharingBusy);
    if (!locatorRequest.Login(Path(TrackingLoginPath(account->user, ciphered, trackingId)), reply)) {
      EndTrackingSession(0);
      return;
    }
  }
  friendCount = 0;
  friends.selectedCount = 0;
  std::fill(std::begin(friends.selected), std::end(friends.selected), 1);
  LoginReply login = ParseLoginReply(reply);
  sessionToken = login.token;
  for (const SharingFriend& f : login.friends) {
    friendIds[friendCount] = f.id;
    friendNames[friendCount] = f.name;
    ++friendCount;
  }
  if (friendCount > 0) AskSharedFriends();
  sharingOn = 1;
  sharingTicks = trackingPeriod;
}

void CMainFrame::AskSharedFriends() {
  const int selectable[kMaxFriends] = {1, 1, 1, 1, 1};
  CCheckListDlg dlg(this, selectable, friends.selected, friendCount, friendNames);
  dlg.title = kSelectFriendsTitle;
  dlg.iconMode = CCheckListDlg::kColourMode;
  if (dlg.DoModal() == IDOK) friends.selectedCount = dlg.tickedCount;
}

void CMainFrame::SharingTick() {
  if (!gpsOn || !sharingOn || sharingBusy) return;
  const int taken = sharingTicks++;
  if (taken <= trackingPeriod || theNmeaReceiver.Snapshot().status != kValidFix) return;
  // Reset before sending: a slow or failing send must not count as time waited.
  sharingTicks = 0;
  SendTrackingPosition();
  sndPlaySound(kUpdateSound, SND_ASYNC);
}

void CMainFrame::SendTrackingPosition() {
  const SharingBusy busy(sharingBusy);
  const int readReply = friends.selectedCount > 0 ? 1 : 0;
  if (!locatorRequest.Send(BuildTrackingUrl(), readReply)) {
    EndTrackingSession(0);
    return;
  }
  if (readReply) ApplyUpdateReply(locatorRequest.Reply(), friendIds, friendCount, friends);
}

CString CMainFrame::BuildTrackingUrl() const {
  const GpsFix fix = theNmeaReceiver.Snapshot();
  const double speed = simulationOn ? fix.speed * kSimulationSpeedFactor : fix.speed;
  const SharedFix shared{fix.latitude, fix.longitude, static_cast<int>(speed), static_cast<int>(fix.course)};
  return Path(TrackingUpdatePath(sessionToken, shared, AskedFriendIds(friends, friendIds, friendCount)));
}

void CMainFrame::EndTrackingSession(int notify) {
  const SharingBusy busy(sharingBusy);
  friendCount = 0;
  friends.selectedCount = 0;
  std::fill(std::begin(friends.selected), std::end(friends.selected), 0);
  sharingOn = 0;
  if (notify)
    locatorRequest.Send(Path(TrackingEndPath(sessionToken)), 0);
  else
    ShowMessageBox(kSharingFailed, 1, 0, 0);
  locatorRequest.Close();
}
