// tervo_standin [--port N] [--map FILE.tgx] [--index FILE.inx] [--profile registry.ini]:
// a stand-in for the online services on 127.0.0.1, answering every page the program asks
// for with the sample town of Lehtola: its traffic markets and traffic, two friends who move
// about the town, its points of interest, and the town's map and index for download. Any user name and password
// are accepted. The first line of its output names the address it listens on; then come the
// profile lines that point the program at it (--profile merges them into the profile file).
// Port 0 takes any free port.
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "online_replies.h"
#include "standin_town.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultPort = 8080;
constexpr char kHost[] = "127.0.0.1";
constexpr char kMapName[] = "Lehtola";
// Upper bound for the count a POI request may ask for.
constexpr int kMaxPois = 1000;
// A corridor to a street the town lacks ends on this one.
constexpr char kDefaultStreet[] = "Koivukatu";
// Used twice: in the stream link handed to the town and as the route that answers it, so the two
// cannot drift apart.
constexpr char kCameraPath[] = "/camera/torikierto";
constexpr char kSettingsSection[] = "[Software\\Brisel\\Kavio\\Settings]";
const char* const kBaseKeys[] = {"OnlinePrimary0", "OnlineSecondary0", "OnlineMap0",
                                 "OnlinePrimary1", "OnlineSecondary1", "OnlineMap1"};

// The default files are fixed at build time by two macros. An empty profile path means that the
// profile lines are printed instead of written.
struct Options {
  int port = kDefaultPort;
  fs::path map = STANDIN_SAMPLE_MAP;
  fs::path index = STANDIN_SAMPLE_INDEX;
  fs::path profile;
};

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which Latin-1 letters have where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// All six keys get the same base. The port must be the one really bound, not the 0 that asks for a
// free one.
std::vector<std::string> ProfileLines(int port) {
  std::vector<std::string> lines;
  for (const char* key : kBaseKeys)
    lines.push_back(std::string(key) + "=sz:\"http://" + kHost + ":" + std::to_string(port) + "\"");
  return lines;
}

// A line without '=' is taken whole, since find then gives npos. Blanks before the '=' stay in the
// name, so such a line matches no key.
std::string NameOfLine(const std::string& line) { return Lower(line.substr(0, line.find('='))); }

// The profile with the six service bases set in its Settings section, every other line kept.
std::string MergedProfile(std::istream& old, int port) {
  // Lower-case copies, to be compared with what NameOfLine returns; the lines written keep the
  // spelling of kBaseKeys.
  std::vector<std::string> keys;
  for (const char* key : kBaseKeys) keys.push_back(Lower(key));
  const std::vector<std::string> bases = ProfileLines(port);
  std::string out, line;
  bool inSettings = false, placed = false;
  while (std::getline(old, line)) {
    // Lines that ended in CR LF come out with a bare newline, and the CR cannot spoil the
    // comparison of section names.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      inSettings = Lower(line) == Lower(kSettingsSection);
      out += line + "\n";
      // The bases go right below the first Settings header. Should the section appear again, its
      // old bases are dropped but no second set is added.
      if (inSettings && !placed) {
        for (const std::string& base : bases) out += base + "\n";
        placed = true;
      }
      continue;
    }
    // Old values of the six keys are left out only inside Settings; the same names in another
    // section stay.
    if (inSettings && std::find(keys.begin(), keys.end(), NameOfLine(line)) != keys.end()) continue;
    out += line + "\n";
  }
  // Reached when the profile has no Settings section. A missing file reads as empty, so the result
  // is then just this section.
  if (!placed) {
    out += std::string(kSettingsSection) + "\n";
    for (const std::string& base : bases) out += base + "\n";
  }
  return out;
}

bool WriteProfile(const fs::path& file, int port) {
  std::ifstream old(file, std::ios::binary);
  const std::string merged = MergedProfile(old, port);
  old.close();
  std::error_code error;
  // A bare file name has no parent to create. If the folder cannot be made, the temporary file
  // does not open and the permissions call below fails.
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
  // Written beside the profile and renamed over it, so that a failure leaves the old one.
  const fs::path temporary = file.string() + ".standin";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // The profile holds the user's password: only the user reads it.
    fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write, error);
    out << merged;
    // `error` holds the result of the permissions call. The flush brings out write failures, such
    // as a full disk, while the old profile is still untouched.
    if (error || !out.flush()) {
      out.close();
      fs::remove(temporary, error);
      return false;
    }
  }
  // The block above has closed the stream, so the temporary file is complete before it takes the
  // profile's name.
  fs::rename(temporary, file, error);
  if (error) fs::remove(temporary, error);
  return !error;
}

// An empty file gives an empty string, which differs from the nullopt of a file that cannot be
// opened.
std::optional<std::string> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::string HttpDate(const fs::file_time_type& time) {
  // File times have a clock of their own, whose epoch may differ from the system clock's; to_sys
  // converts between them.
  const std::time_t seconds = std::chrono::system_clock::to_time_t(fs::file_time_type::clock::to_sys(time));
  std::tm utc{};
  // gmtime_r fills the caller's own struct. Requests run on several threads, and plain gmtime
  // would have them share one buffer.
  gmtime_r(&seconds, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  return text;
}

void Text(httplib::Response& res, const std::string& body) { res.set_content(body, "text/plain"); }

// Answers the requests from the sample town and keeps count of the tracking sessions. The server
// calls the handlers from several threads; options_ and town_ are only read after construction,
// while the session data changes and is locked. The handlers hold `this`, so the object must stay
// in place for as long as the server listens.
class Service {
 public:
  // `port` is passed apart from the options because options.port may be 0, and the camera link
  // needs the bound port.
  Service(Options options, int port)
      : options_(std::move(options)),
        town_("http://" + std::string(kHost) + ":" + std::to_string(port) + kCameraPath) {}

  // Must run before the server listens. Where a page has two paths, both get the same handler.
  void Route(httplib::Server& server) {
    for (const char* path : {"/view_traffic/get_city_list.asp", "/TervoTraffic/GetCityList.aspx"})
      server.Get(path, [this](const httplib::Request&, httplib::Response& res) { Text(res, CityList()); });
    for (const char* path : {"/gnis/get_categories.asp", "/TervoFinder/GetCategories.aspx"})
      server.Get(path, [](const httplib::Request&, httplib::Response& res) { Text(res, CategoryList()); });
    for (const char* path : {"/view_traffic/get_bin_data.asp", "/TervoTraffic/GetTraffic.aspx"})
      server.Get(path, [this](const httplib::Request& req, httplib::Response& res) {
        // An absent parameter reads as an empty string, so a request without a market is looked up
        // under the empty code.
        const auto traffic = town_.Traffic(req.get_param_value("market"));
        // A market without traffic is reported in the body of the reply; the HTTP status is not
        // changed.
        res.set_content(traffic ? *traffic : replies::ErrorReply("No traffic for this city"),
                        "application/octet-stream");
      });
    server.Get("/tracking/login.asp", [this](const httplib::Request&, httplib::Response& res) { Text(res, Login()); });
    server.Get("/tracking/update_position.asp", [this](const httplib::Request& req, httplib::Response& res) {
      Text(res, Update(req.get_param_value("T"), req.get_param_value("A")));
    });
    // Ending an unknown session gets the same marker as ending a live one.
    server.Get("/tracking/end_trip_session.asp", [this](const httplib::Request& req, httplib::Response& res) {
      End(req.get_param_value("T"));
      Text(res, replies::Marker());
    });
    server.Get("/TervoCorridor/GetArea.aspx",
               [this](const httplib::Request&, httplib::Response& res) { Text(res, MapReply(town_.Centre())); });
    server.Get("/TervoCorridor/GetCorridor.aspx", [this](const httplib::Request& req, httplib::Response& res) {
      // Three steps: the street asked for, else the default street, else the town's centre, so
      // there is a destination whatever the address.
      const auto street = town_.StreetPoint(req.get_param_value("addr"));
      Text(res, MapReply(street ? *street : town_.StreetPoint(kDefaultStreet).value_or(town_.Centre())));
    });
    server.Get("/TervoCorridor/DownloadMap.aspx",
               [this](const httplib::Request& req, httplib::Response& res) { Download(req, res); });
    for (const char* path : {"/gnis/get_places.asp", "/TervoFinder/GetPOIs.aspx"})
      server.Get(path, [this](const httplib::Request& req, httplib::Response& res) { Text(res, Pois(req)); });
    server.Get(kCameraPath, [](const httplib::Request&, httplib::Response& res) {
      Text(res, "Torikierto camera: the stand-in service has no picture.\r\n");
    });
  }

 private:
  std::string CityList() const {
    std::vector<replies::ListRow> rows;
    for (const standin::Market& m : town_.Markets()) rows.push_back({m.code, m.city});
    return replies::ListReply(rows);
  }

  static std::string CategoryList() {
    std::vector<replies::ListRow> rows;
    for (const poiwrite::CategoryRow& row : townmap::poiCategories()) rows.push_back({row.code, row.name});
    return replies::CategoryListReply(rows);
  }

  // N and W the place in degrees, R the radius in miles, C the most POIs, P the category
  // code (empty: all), K the keyword; the user (U, PW) is not checked.
  std::string Pois(const httplib::Request& req) const {
    standin::SampleTown::PoiQuery query;
    // The whole text must be a finite number. "12abc" fails because strtod stops at the 'a', "inf"
    // and "nan" fail isfinite, and the empty text needs its own test, as strtod's end then equals
    // the end of the text.
    const auto number = [&](const char* key, double* out) {
      const std::string text = req.get_param_value(key);
      char* end = nullptr;
      *out = std::strtod(text.c_str(), &end);
      return !text.empty() && end == text.c_str() + text.size() && std::isfinite(*out);
    };
    double limit = 0;
    if (!number("N", &query.from.lat) || !number("W", &query.from.lon) || !number("R", &query.radius) ||
        !number("C", &limit))
      return replies::ErrorReply("Bad position, radius or count");
    // Clamped before the cast, since converting a double beyond int's range is undefined. 20.9
    // gives 20, -5 gives 0 and 5000 gives 1000.
    query.limit = static_cast<int>(std::clamp(limit, 0.0, static_cast<double>(kMaxPois)));
    query.code = req.get_param_value("P");
    query.keyword = req.get_param_value("K");
    return town_.Pois(query);
  }

  std::string Login() {
    std::lock_guard lock(mutex_);
    // Tokens run LT1, LT2 and so on; the counter never goes back, so an ended session's token is
    // not given out again in the same run.
    const std::string token = "LT" + std::to_string(++sessions_);
    updates_[token] = 0;
    return replies::LoginReply(token, town_.Friends(0));
  }

  // The friends asked for ("&A=" joins their identifiers by "+", which the query decodes as
  // a space), each a step further along its street than at the last update.
  // An unknown token (the stand-in restarted, or the session ended) is refused as the
  // service would.
  std::string Update(const std::string& token, const std::string& asked) {
    // The step is copied out under the lock and used after it. Two updates of one session at the
    // same moment therefore get different steps.
    long step = 0;
    {
      std::lock_guard lock(mutex_);
      const auto session = updates_.find(token);
      if (session == updates_.end()) return replies::ErrorReply("Session expired");
      // Login showed the friends at step 0, so the first update shows step 1. The count rises even
      // if no friend is asked for.
      step = ++session->second;
    }
    const std::vector<std::string> ids = FriendIds(asked);
    std::vector<replies::Friend> shown;
    // Going through the town's list keeps its order, shows a friend once even if asked for twice,
    // and passes over unknown identifiers.
    for (const replies::Friend& f : town_.Friends(step))
      if (std::find(ids.begin(), ids.end(), Lower(f.id)) != ids.end()) shown.push_back(f);
    return replies::UpdateReply(shown);
  }

  static std::vector<std::string> FriendIds(const std::string& asked) {
    std::vector<std::string> ids;
    std::string id;
    // The added "+" closes the last identifier. "Ab++cD" gives "ab" and "cd": the empty piece
    // between the two signs is dropped.
    for (char c : asked + "+") {
      if (c == '+' || c == ' ') {
        if (!id.empty()) ids.push_back(Lower(id));
        id.clear();
      } else {
        id += c;
      }
    }
    return ids;
  }

  // Erasing an unknown token does nothing. Later updates with an ended token are answered with
  // "Session expired".
  void End(const std::string& token) {
    std::lock_guard lock(mutex_);
    updates_.erase(token);
  }

  std::string MapReply(const standin::Degrees& destination) const {
    std::error_code error;
    // Asked afresh for each reply, so a map file replaced while the service runs is announced with
    // its present size.
    const auto size = fs::file_size(options_.map, error);
    if (error) return replies::ErrorReply("The map of Lehtola is not available");
    return replies::AreaReply(kMapName, std::to_string(size), replies::Degrees(destination.lat),
                              replies::Degrees(destination.lon));
  }

  void Download(const httplib::Request& req, httplib::Response& res) const {
    const std::string file = Lower(req.get_param_value("file"));
    const std::string base = Lower(kMapName);
    // The requested name only chooses between the two configured files and is never used as a
    // path. Letter case is ignored, so "LEHTOLA.TGX" gives the map.
    const fs::path* path = file == base + ".tgx" ? &options_.map : file == base + ".inx" ? &options_.index : nullptr;
    // An unknown name and a file that cannot be read both end as nullopt, and so as 404.
    const auto bytes = path ? ReadFile(*path) : std::nullopt;
    if (!bytes) {
      res.status = 404;
      return;
    }
    std::error_code error;
    // If the time cannot be read, only the two headers are left out; the file is still sent.
    const auto time = fs::last_write_time(*path, error);
    if (!error) {
      res.set_header("Last-Modified", HttpDate(time));
      // Size and modification time together form the tag, so it changes when either does.
      res.set_header("ETag", "\"" + std::to_string(bytes->size()) + "-" +
                                 std::to_string(fs::file_time_type::clock::to_sys(time).time_since_epoch().count()) +
                                 "\"");
    }
    res.set_content(*bytes, "application/octet-stream");
  }

  Options options_;
  standin::SampleTown town_;
  // Guards sessions_ and updates_, the members that change while requests are served.
  std::mutex mutex_;
  long sessions_ = 0;
  // Number of updates so far by token; an entry lives from Login to End.
  std::map<std::string, long> updates_;
};

// Arguments come in pairs of option and value, and of a repeated option the last value counts.
// After a false return the options may be partly filled.
bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A last argument without a value is refused before its name is looked at, so a lone "--help"
    // leads to the usage text.
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (arg == "--port") {
      char* end = nullptr;
      const long port = std::strtol(value.c_str(), &end, 10);
      // "80x" fails at the 'x'. A number too large for long comes back as its limit and fails the
      // range check, which also keeps the cast to int exact.
      if (*end != '\0' || port < 0 || port > 65535) return false;
      options.port = static_cast<int>(port);
    } else if (arg == "--map") {
      options.map = value;
    } else if (arg == "--index") {
      options.index = value;
    } else if (arg == "--profile") {
      options.profile = value;
    } else {
      return false;
    }
  }
  return true;
}

// Logs the page and its status, never the query: it carries the enciphered password.
void Log(const httplib::Request& req, const httplib::Response& res) {
  // Goes to standard error, so that standard output holds just the address and the profile lines.
  std::cerr << req.method << " " << req.path << " -> " << res.status << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::cerr << "usage: tervo_standin [--port N] [--map FILE.tgx] [--index FILE.inx] [--profile registry.ini]\n";
    return 2;
  }
  httplib::Server server;
  // Both ways of binding are brought to one result: the port in use, or -1 on failure.
  const int port = options.port == 0 ? server.bind_to_any_port(kHost)
                                     : (server.bind_to_port(kHost, options.port) ? options.port : -1);
  if (port <= 0) {
    std::cerr << "tervo_standin: cannot listen on " << kHost << ":" << options.port << "\n";
    return 1;
  }
  // Built only now because its camera link contains the bound port.
  Service service(options, port);
  service.Route(server);
  server.set_logger(Log);

  // Comes after binding, so a port that is already taken leaves the profile as it was.
  if (!options.profile.empty() && !WriteProfile(options.profile, port)) {
    std::cerr << "tervo_standin: cannot write " << options.profile.string() << "\n";
    return 1;
  }
  std::cout << "Tervo stand-in service on http://" << kHost << ":" << port << "\n";
  if (!options.profile.empty()) {
    std::cout << "Service bases written to " << options.profile.string() << "\n";
  } else {
    std::cout << "Profile lines (registry.ini):\n" << kSettingsSection << "\n";
    for (const std::string& line : ProfileLines(port)) std::cout << line << "\n";
  }
  // The next call blocks while it serves. Without the flush, a program reading this output through
  // a pipe could wait for the address in vain.
  std::cout << std::flush;
  return server.listen_after_bind() ? 0 : 1;
}
