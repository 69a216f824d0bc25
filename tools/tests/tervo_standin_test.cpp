// The stand-in service as a person starts it: its own process on a free port of 127.0.0.1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reads the bytes unchanged; a file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the service until destroyed; its first output line names the port.
class Standin {
 public:
  // Starts the program with its standard output on a pipe and waits for the first line. Any
  // failure leaves the port at 0, so each test checks Port() before it connects.
  explicit Standin(std::vector<std::string> args) {
    args.insert(args.begin(), {STANDIN_PROGRAM, "--port", "0"});
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must not change until the spawn; the list
    // has to end with a null pointer.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child in this order: the pipe's write end becomes its standard
    // output, then it drops the read end, which belongs to the test.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, STANDIN_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With the test's own write end closed, a child that exits without printing ends the read
    // below instead of leaving it waiting forever.
    close(out[1]);
    // Kept open until the destructor, so that later output of the service does not hit a closed
    // pipe.
    output_ = fdopen(out[0], "r");
    char line[256] = {};
    if (pid_ > 0 && std::fgets(line, sizeof line, output_)) {
      const std::string text = line;
      // Takes the digits after the last colon: a line ending in ":40123" gives 40123, and a line
      // without a number gives 0.
      port_ = std::atoi(text.substr(text.rfind(':') + 1).c_str());
    }
  }
  ~Standin() {
    if (pid_ > 0) {
      // Waiting after the signal makes sure the process has ended before the test goes on, and
      // leaves no zombie.
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (output_) std::fclose(output_);
  }
  // A copy would stop the same process and close the same stream a second time.
  Standin(const Standin&) = delete;
  Standin& operator=(const Standin&) = delete;

  int Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
  int port_ = 0;
};

TEST(TervoStandin, ServesTheCityListAndTheSampleMap) {
  Standin standin({});
  ASSERT_GT(standin.Port(), 0);
  httplib::Client client("127.0.0.1", standin.Port());
  const auto list = client.Get("/TervoTraffic/GetCityList.aspx");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->status, 200);
  const std::string firstCity = "$BRISEL\r\n17100!Lehtola\r\n";
  // Only the start of the list is compared, so further cities may follow.
  EXPECT_EQ(list->body.substr(0, firstCity.size()), firstCity);

  const auto map = client.Get("/TervoCorridor/DownloadMap.aspx?U=anna&PW=00&file=Lehtola.TGX");
  ASSERT_TRUE(map);
  EXPECT_EQ(map->status, 200);
  EXPECT_EQ(map->body, ReadAll(STANDIN_SAMPLE_MAP));
  // %2F decodes to a slash, so the name asks for a file one folder up; it must not be found,
  // although the plain name is.
  const auto missing = client.Get("/TervoCorridor/DownloadMap.aspx?U=anna&PW=00&file=..%2FLehtola.TGX");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST(TervoStandin, CorridorEndsOnTheStreetAskedForAndFriendsMove) {
  Standin standin({});
  ASSERT_GT(standin.Port(), 0);
  httplib::Client client("127.0.0.1", standin.Port());
  // A lost connection and any status but 200 both become "failed", which none of the expected
  // replies equals.
  const auto body = [&](const std::string& target) {
    const auto reply = client.Get(target);
    return reply && reply->status == 200 ? reply->body : std::string("failed");
  };
  const std::string corridor = "/TervoCorridor/GetCorridor.aspx?U=A&PW=00&country=FIN&addr=";
  // The program sends the street upper-cased in 8 bits; a UTF-8 spelling finds it as well.
  const std::string latin1 = body(corridor + "M%C4NTYKATU");
  // The reply opens with the map's name and its size in bytes, taken here from the sample file
  // itself.
  const std::string mapAndSize = "Lehtola|" + std::to_string(fs::file_size(STANDIN_SAMPLE_MAP)) + "|";
  EXPECT_EQ(latin1.substr(0, mapAndSize.size()), mapAndSize) << latin1;
  // Differs from the first request in case as well as in encoding, and must still give the same
  // corridor.
  EXPECT_EQ(body(corridor + "m%C3%A4ntykatu"), latin1);
  // Shows that the street decides the reply, rather than one fixed corridor answering everything.
  EXPECT_NE(body(corridor + "NOWHERE"), latin1);

  // The login hands out the session LT1, which the requests below carry as T, so it has to come
  // first.
  EXPECT_EQ(body("/tracking/login.asp?U=A&PW=00&V=0000"),
            "$BRISEL\r\nLT1|anna@lehtola.fi!Anna|ville@lehtola.fi!Ville|");
  const std::string update = "/tracking/update_position.asp?T=LT1&W=25.5&N=61.0&S=0&H=0&A=";
  // The address is sent with ANNA in capitals and comes back in lower case.
  const std::string first = body(update + "ANNA%40lehtola.fi");
  EXPECT_EQ(first.rfind("$BRISEL\r\nanna@lehtola.fi!", 0), 0u) << first;
  // Each friend's record ends with one bar, so the bars count the friends.
  EXPECT_EQ(std::count(first.begin(), first.end(), '|'), 1);
  const std::string both = body(update + "anna%40lehtola.fi+ville%40lehtola.fi");
  EXPECT_EQ(std::count(both.begin(), both.end(), '|'), 2);
  // Anna comes first in both replies, so a different start means that her record changed between
  // the two requests.
  EXPECT_NE(both.substr(0, first.size()), first);
  EXPECT_EQ(body("/tracking/end_trip_session.asp?T=LT1"), "$BRISEL\r\n");
  // The request that worked before must now fail, as the session was ended just above.
  EXPECT_EQ(body(update + "anna%40lehtola.fi"), "$ERROR|Session expired");
}

// Takes only text closed by CRLF: "a\r\nb" gives just "a". A reply cut off in its last record
// therefore comes out one line short.
std::vector<std::string> Lines(const std::string& reply) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = reply.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(reply.substr(start, end - start));
  return lines;
}

// The POI pages filter the town's POIs by place, radius, category and keyword, nearest first.
TEST(TervoStandin, PoiPagesFilterTheTownsPois) {
  Standin standin({});
  ASSERT_GT(standin.Port(), 0);
  httplib::Client client("127.0.0.1", standin.Port());
  const std::string centre = "N=61.000000&W=25.500000&U=anna&PW=00";
  // The count is exact: with C=5 and no filter five records are expected, and a radius of 0.01
  // leaves none. An empty eachHolds fits every record.
  const struct {
    std::string page, query;
    size_t count;
    const char* eachHolds;  // in every record
  } cases[] = {
      {"/gnis/get_places.asp", "&R=12&C=30&P=581208&K=", 9, ""},
      {"/TervoFinder/GetPOIs.aspx", "&R=12&C=30&P=581208&K=kahVILA", 3, "Kahvila "},
      {"/TervoFinder/GetPOIs.aspx", "&R=12&C=30&P=602101&K=", 4, "Pankkiautomaatti"},
      {"/gnis/get_places.asp", "&R=12&C=5&P=&K=", 5, ""},
      {"/gnis/get_places.asp", "&R=12&C=30&P=&K=lepp%E4", 3, "Lepp\xE4"},
      {"/gnis/get_places.asp", "&R=12&C=30&P=&K=LEPP%C3%84", 3, "Lepp\xE4"},
      {"/gnis/get_places.asp", "&R=0.01&C=30&P=&K=", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page + c.query);
    const auto reply = client.Get(c.page + "?" + centre + c.query);
    ASSERT_TRUE(reply);
    const std::vector<std::string> lines = Lines(reply->body);
    // One more than the records, for the "$BRISEL" line. A mismatch ends the test here, before
    // lines[0] is read.
    ASSERT_EQ(c.count + 1, lines.size());
    EXPECT_EQ("$BRISEL", lines[0]);
    double last = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      // Ten bars part eleven fields, the last of which is the distance read below.
      EXPECT_EQ(10, std::count(line.begin(), line.end(), '|')) << line;
      EXPECT_NE(std::string::npos, line.find(c.eachHolds)) << line;
      const double miles = std::stod(line.substr(line.rfind('|') + 1));
      // No distance may be smaller than the one before, and 12 is the radius of every row that
      // expects records.
      EXPECT_GE(miles, last);
      EXPECT_LE(miles, 12);
      last = miles;
    }
  }
  const auto bad = client.Get("/gnis/get_places.asp?N=abc&W=25.5&R=12&C=30&P=&K=");
  ASSERT_TRUE(bad);
  EXPECT_EQ(0u, bad->body.rfind("$ERROR|", 0));
}

TEST(TervoStandin, ProfileKeepsEveryOtherSetting) {
  // The process number keeps test programs running at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("standin-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path profile = folder / "registry.ini";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // service starts. It holds an old address under a lower-case key, an unrelated setting, and an
  // OnlineMap0 in another section.
  std::ofstream(profile) << "[Software\\Brisel\\Kavio\\Settings]\r\nEmail_ID=sz:\"anna\"\r\n"
                            "onlineprimary0=sz:\"http://10.0.0.1\"\r\n[Other]\r\nOnlineMap0=sz:\"mine\"\r\n";
  std::string written;
  {
    Standin standin({"--profile", profile.string()});
    ASSERT_GT(standin.Port(), 0);
    // The constructor has already waited for the port line, so the service must have written the
    // profile before printing it.
    written = ReadAll(profile);
    const std::string base = "=sz:\"http://127.0.0.1:" + std::to_string(standin.Port()) + "\"\n";
    // The six addresses stand right below the heading, and the old onlineprimary0 is gone despite
    // its different case. Email_ID and the other section's OnlineMap0 stay, and lines now end in
    // LF alone.
    EXPECT_EQ(written, "[Software\\Brisel\\Kavio\\Settings]\nOnlinePrimary0" + base + "OnlineSecondary0" + base +
                           "OnlineMap0" + base + "OnlinePrimary1" + base + "OnlineSecondary1" + base + "OnlineMap1" +
                           base + "Email_ID=sz:\"anna\"\n[Other]\nOnlineMap0=sz:\"mine\"\n");
  }
  // Checked once the service has stopped: group and others must have no rights to the rewritten
  // file.
  EXPECT_EQ(fs::status(profile).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  fs::remove_all(folder);
}

}  // namespace
