// The connection test, the stand-in data connection, free space and streamed replacement.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "platform/data_connection.h"
#include "platform/disk_space.h"
#include "platform/http.h"
#include "platform/replace_file.h"
#include "temp_root.h"

namespace {

namespace fs = std::filesystem;

// The wait serves both ways: a connect that is answered must finish within it, and an unanswered
// one costs the test the whole of it. Raising it slows each time-out case, and lowering it risks
// failing the answered ones on a loaded machine.
constexpr int kShortMs = 200;

using loopback::UnansweredPort;

TEST(ConnectionTest, TellsWhetherSomethingAnswers) {
  loopback::Server server;
  const int port = server.Port();
  // Two kinds of failure are covered: this port leaves the handshake unanswered, so the connect
  // can only run out of time, while the refused one at the end fails at once.
  UnansweredPort unanswered;
  EXPECT_TRUE(platform::TcpConnectTest("127.0.0.1", port, kShortMs));
  EXPECT_FALSE(platform::TcpConnectTest("127.0.0.1", unanswered.Port(), kShortMs));
  for (const char* notAnAddress : {"localhost", "127.1", "", "127.0.0.1:80"}) {
    EXPECT_FALSE(platform::TcpConnectTest(notAnAddress, port, kShortMs)) << notAnAddress;
  }
  // The same port answered above, so the changed result can only come from the closed listener.
  server.Refuse();
  EXPECT_FALSE(platform::TcpConnectTest("127.0.0.1", port, kShortMs));
}

// A window waiting for the connect asks at each tick whether to give up: the test ends at
// the tick that says so, long before its time-out, and a connect that answers never asks.
TEST(ConnectionTest, AConnectWaitedForIsGivenUpAtTheTickThatSaysSo) {
  UnansweredPort unanswered;
  int asked = 0;
  // The first two asks return false and the third true. The exact count below also shows that
  // nothing asks again once it has been told to give up.
  EXPECT_FALSE(platform::TcpConnectTest("127.0.0.1", unanswered.Port(), 60000, [&] { return ++asked == 3; }));
  EXPECT_EQ(asked, 3);

  loopback::Server server;
  asked = 0;
  // This callback would give up at the very first ask, so success with a count of 0 shows that it
  // was not consulted.
  EXPECT_TRUE(platform::TcpConnectTest("127.0.0.1", server.Port(), kShortMs, [&] { return ++asked > 0; }));
  EXPECT_EQ(asked, 0);
}

TEST(ConnectionTest, AnUnansweredConnectTimesOutAsAConnectError) {
  UnansweredPort unanswered;
  // The time-outs outlive this test's objects, so they are put back at the end. The checks between
  // are EXPECTs, which let a failing run still reach that line.
  platform::SetHttpTimeouts({kShortMs, kShortMs});
  platform::HttpGet get;
  EXPECT_FALSE(get.Open({"http", "127.0.0.1", unanswered.Port()}, "/", "Agent"));
  EXPECT_EQ(get.Error(), platform::HttpError::kConnect);
  platform::SetHttpTimeouts({});
}

// Taking the calls also empties the record, so each use gives only what happened since the last
// one.
std::vector<std::string> Calls() {
  std::vector<std::string> calls;
  for (const platform::DataConnectionCall& call : platform::TakeDataConnectionCalls()) calls.push_back(call.what);
  return calls;
}

TEST(DataConnectionTest, AnswersFromItsScriptAndRecordsEachCall) {
  using platform::DataConnectionHandle;
  std::string network;
  DataConnectionHandle handle = nullptr;
  // Drops whatever earlier tests recorded, since the lists below are compared whole.
  platform::TakeDataConnectionCalls();

  platform::SetDataConnectionScript({});
  EXPECT_TRUE(platform::DataConnectionDestination(5, network));
  // The failed query must leave `network` as the query for 5 filled it: the establish that follows
  // is recorded with "net5".
  EXPECT_FALSE(platform::DataConnectionDestination(6, network));
  ASSERT_TRUE(platform::DataConnectionEstablish(network, handle));
  EXPECT_NE(handle, nullptr);
  EXPECT_EQ(platform::DataConnectionStatus(handle), platform::kDataStatusConnected);
  platform::DataConnectionRelease(handle, 3600);
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"destination 5", "destination 6", "establish net5", "poll", "release 3600"}));

  // With one destination only index 0 exists, so index 1 is the first past the end.
  platform::SetDataConnectionScript({.destinations = 1, .refuseEstablish = true});
  EXPECT_FALSE(platform::DataConnectionDestination(1, network));
  EXPECT_FALSE(platform::DataConnectionEstablish("net0", handle));
  // The handle still held the released connection's value, so the refused establish has to clear
  // it.
  EXPECT_EQ(handle, nullptr);

  constexpr uint32_t kFailed = 0x20;
  // Two polls report neither connected nor failed, and the third gives the final status.
  platform::SetDataConnectionScript({.connectingPolls = 2, .finalStatus = kFailed});
  ASSERT_TRUE(platform::DataConnectionEstablish("net0", handle));
  std::vector<uint32_t> statuses;
  for (int poll = 0; poll < 3; ++poll) statuses.push_back(platform::DataConnectionStatus(handle));
  for (int poll = 0; poll < 2; ++poll) {
    EXPECT_EQ(statuses[poll] & (platform::kDataStatusConnected | platform::kDataStatusFailedBits), 0u);
  }
  EXPECT_EQ(statuses[2], kFailed);
  platform::DataConnectionRelease(handle, 0);
  // Setting a new script does not empty the record: the refused establish and the accepted one
  // both appear, hence "establish net0" twice.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"destination 1", "establish net0", "establish net0", "poll", "poll",
                                               "poll", "release 0"}));
  platform::SetDataConnectionScript({});
}

TEST(FreeSpaceTest, TellsTheFileSystemsFiguresOrTheFixedOne) {
  TempDataRoot root;
  // Creates the folder that the card's path has to resolve to.
  root.Put("Storage Card/x");
  struct statvfs real {};
  ASSERT_EQ(::statvfs(root.path().c_str(), &real), 0);
  // statvfs counts f_blocks in units of f_frsize, not of f_bsize.
  const uint64_t realTotal = static_cast<uint64_t>(real.f_blocks) * real.f_frsize;

  uint64_t available = 0, total = 0, free = 0;
  ASSERT_TRUE(platform::GetDiskFreeSpaceEx(u"\\Storage Card", &available, &total, &free));
  EXPECT_EQ(total, realTotal);
  // Other processes may write to the disk between the two readings, so only the total is compared
  // exactly. Available may be below free, which also counts blocks reserved for privileged users.
  EXPECT_GT(available, 0u);
  EXPECT_LE(available, free);
  EXPECT_LE(free, total);
  EXPECT_TRUE(platform::GetDiskFreeSpaceEx(u"\\", nullptr, nullptr, nullptr));
  EXPECT_FALSE(platform::GetDiskFreeSpaceEx(u"\\No Such Card", &available, nullptr, nullptr));

  // This is 4294967301; a figure cut to 32 bits anywhere on the way would come out as 5.
  constexpr uint64_t kBeyond32Bits = (uint64_t{1} << 32) + 5;
  platform::SetFreeSpaceForTests(kBeyond32Bits);
  ASSERT_TRUE(platform::GetDiskFreeSpaceEx(u"\\Storage Card", &available, nullptr, nullptr));
  EXPECT_EQ(available, kBeyond32Bits);
  platform::SetFreeSpaceForTests(std::nullopt);
  ASSERT_TRUE(platform::GetDiskFreeSpaceEx(u"\\Storage Card", &available, nullptr, nullptr));
  EXPECT_NE(available, kBeyond32Bits);
}

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // directory_iterator gives no particular order, so the names are sorted to be comparable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StreamingReplacementTest, TheTargetChangesOnlyAtCommit) {
  enum class End { kCommit, kAbandon, kDestroy };
  struct Case {
    const char* name;
    End end;
    std::string expected;
  };
  for (const Case& c : {Case{"commit", End::kCommit, "new bytes"}, Case{"abandon", End::kAbandon, "old"},
                        Case{"destroy", End::kDestroy, "old"}}) {
    SCOPED_TRACE(c.name);
    TempDataRoot root;
    const fs::path target = root.path() / "maps" / "town.map";
    root.Put("maps/town.map", "old");
    {
      // The inner block makes the destructor run before the final checks; for the destroy case it
      // is the only thing that ends the replacement.
      platform::StreamingReplacement replacement(target);
      ASSERT_TRUE(replacement.Begin());
      // A rename replaces its target in one step only within one file system, hence the same
      // folder.
      EXPECT_EQ(replacement.TemporaryPath().parent_path(), target.parent_path());
      EXPECT_TRUE(replacement.Write("new "));
      EXPECT_TRUE(replacement.Write("bytes"));
      EXPECT_EQ(ReadFile(target), "old");
      // Read through the path while the replacement is still open, so the bytes must already have
      // left any buffer of the writer.
      EXPECT_EQ(ReadFile(replacement.TemporaryPath()), "new bytes");
      if (c.end == End::kCommit) {
        EXPECT_TRUE(replacement.Commit());
      } else if (c.end == End::kAbandon) {
        replacement.Abandon();
      }
    }
    EXPECT_EQ(ReadFile(target), c.expected);
    // However it ended, no temporary may be left beside the target.
    EXPECT_EQ(FolderNames(target.parent_path()), std::vector<std::string>{"town.map"});
  }
}

TEST(StreamingReplacementTest, CreatesAMissingTargetAndRefusesWritesOutsideABegin) {
  TempDataRoot root;
  const fs::path target = root.path() / "new" / "reply.txt";
  platform::StreamingReplacement replacement(target);
  // Neither refusal before Begin may spoil the replacement, which goes on to succeed below.
  EXPECT_FALSE(replacement.Write("early"));
  EXPECT_FALSE(replacement.Commit());
  ASSERT_TRUE(replacement.Begin());
  EXPECT_TRUE(replacement.Write("reply"));
  EXPECT_TRUE(replacement.Commit());
  EXPECT_EQ(ReadFile(target), "reply");
  EXPECT_FALSE(replacement.Write("late"));
  EXPECT_EQ(FolderNames(target.parent_path()), std::vector<std::string>{"reply.txt"});
}

// A kept partial file becomes the temporary as it lies and is continued after its end; one
// whose size is not the one given, or that is not a plain file, spoils the replacement and
// stays where it is.
TEST(StreamingReplacementTest, ContinuesAKeptFileOfTheGivenSizeOnly) {
  // The kept file holds "kept", 4 bytes, so 4 matches and 5 does not. The folder is given 4 as
  // well, to be refused for what it is.
  const struct {
    const char* name;
    std::uintmax_t size;
    bool folder;
    bool continued;
  } cases[] = {{"the kept size", 4, false, true}, {"another size", 5, false, false}, {"a folder", 4, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataRoot root;
    const fs::path target = root.path() / "maps" / "town.map";
    const fs::path kept = root.path() / "maps" / "town.map.part";
    root.Put("maps/town.map", "old");
    if (c.folder)
      fs::create_directories(kept);
    else
      root.Put("maps/town.map.part", "kept");
    platform::StreamingReplacement replacement(target);
    ASSERT_TRUE(replacement.Begin());
    EXPECT_EQ(replacement.ContinueFrom(kept, c.size), c.continued);
    // A refused continuation sticks: the later write and commit fail too, so " rest" alone can
    // never replace "old".
    EXPECT_EQ(replacement.Write(" rest"), c.continued);
    EXPECT_EQ(replacement.Commit(), c.continued);
    EXPECT_EQ(ReadFile(target), c.continued ? "kept rest" : "old");
    // After a commit the kept file has become the target, so its old name is gone.
    EXPECT_EQ(fs::exists(kept), !c.continued);
  }
}

}  // namespace
