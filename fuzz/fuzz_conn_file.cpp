// The route engine's connectivity file reader and the expansion and search
// that read it. An input chooses a base file and carries a list of patches
// over it, optionally cutting it short. The bases: a small sample file laid
// out by hand (five 65,536-byte blocks with one feature, a bucket index of
// two blocks, two nodes and a link), and the files that the builder writes
// for three small maps (a grid with one-way streets, manoeuvre bans and roads
// of several blocks; a grid with arterials in level-3 records; a map of a
// few blocks, whose inputs run some ten times faster). The bytes
// are attached as an image of their length and, written to a file, through
// the page cache with a one-page budget. On the sample every look-up runs;
// on a built file every link of its map is expanded at levels 1 and 3, a few
// routes are found and the connections at a few records' ends are asked.
// Both ways must give the same code, every code must be one the engine
// documents, the unpatched sample must read back whole and an unpatched
// built file must give the routes of the map records.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "conn_built_file.h"
#include "conn_sample_file.h"
#include "expand_node.h"
#include "road_network.h"
#include "tgx_writer.h"

namespace {

using namespace pathwerk_test::conn_sample;

// The tests' interpretation reads the road texts, which patches can make
// unreadable (it throws then): such a road is closed, as a text without a
// road is.
void totalFeatureInterpretation(const AttributeList* in, uintptr_t request, void* out, uintptr_t context) {
  try {
    pathwerk_test::FeatureInterpretation(in, request, out, context);
  } catch (const std::exception&) {
    auto* info = static_cast<FeatureTravelInfo*>(out);
    info->along.level = info->against.level = -1;
  }
}

constexpr int32_t kCapacity = 64;
constexpr int32_t kRoutes = 4;

std::vector<pathwerk_test::Road> gridWithBans() {
  std::vector<pathwerk_test::Road> roads = pathwerk_test::RandomPlanarNetwork(5, 5, 7, 4);
  for (size_t i = 0; i < roads.size(); i += 5)
    if (roads[i].value.find('O') == std::string::npos) roads[i].value += i % 2 ? " O+" : " O-";
  // Roads of several blocks, crossed on the way.
  roads.push_back({{pathwerk_test::At(0, 6), pathwerk_test::At(2, 6), pathwerk_test::At(4, 6)}});
  roads.push_back({{pathwerk_test::At(2, 5), pathwerk_test::At(2, 6), pathwerk_test::At(2, 7)}});
  return roads;
}

// A base of a few blocks whose every link expands in a moment, so that
// inputs over it run fast enough to reach its node and link records: a
// grid of four blocks with a one-way street, a ban and a road of two blocks.
std::vector<pathwerk_test::Road> smallMap() {
  std::vector<pathwerk_test::Road> roads = pathwerk_test::Grid(2, 1);
  roads[0].value += " R1";
  roads[1].value += " R1";
  roads[2].value += " O+";
  roads.push_back({{pathwerk_test::At(1, 1), pathwerk_test::At(1, 2), pathwerk_test::At(1, 3)}});
  roads.push_back({{pathwerk_test::At(0, 2), pathwerk_test::At(1, 2)}});
  return roads;
}

// A map of roads, its handle, the links that expansion reaches on it, and
// the file the builder writes for it.
struct BuiltMap {
  std::vector<pathwerk_test::Road> roads;
  std::vector<uint8_t> map;
  Geodexer* reader = nullptr;
  RouteContext* plain = nullptr;  // never has a file attached
  RouteContext* ctx = nullptr;
  std::vector<pathwerk::Successor> links;
  std::vector<RouteRecord> records;  // each road travelled whole, where open
  std::vector<uint8_t> file;

  explicit BuiltMap(std::vector<pathwerk_test::Road> r);
  ~BuiltMap() {
    PathwerkDestroy(ctx);
    PathwerkDestroy(plain);
    GeodexerDestroy(reader);
  }
};

struct Fixture {
  std::vector<uint8_t> map;
  Geodexer* reader = nullptr;
  RouteContext* ctx = nullptr;
  std::string path = "/tmp/fuzz-conn-file-" + std::to_string(getpid());
  std::vector<uint8_t> sample;
  std::vector<std::unique_ptr<BuiltMap>> built;

  Fixture() {
    std::string error;
    if (!tgxwrite::buildTgx(pathwerk_test::MapOf(pathwerk_test::Grid(1, 1)), &map, &error)) Fail("map", error.c_str());
    reader = GeodexerCreate(nullptr, nullptr);
    if (GeodexerOpenIndirect(reader, &map, tgxwrite::readFromBytes, 4 << 20) != 1) Fail("open", "");
    PathwerkAttrInterp(reader, totalFeatureInterpretation, pathwerk_test::SegmentInterpretation, 0,
                       pathwerk_test::kMinCost);
    if (PathwerkCreate(&ctx, reader) != 1) Fail("handle", "");
    sample = SampleFile(static_cast<uint32_t>(fTgxRdrNSources(reader))).bytes();
    built.push_back(std::make_unique<BuiltMap>(gridWithBans()));
    built.push_back(std::make_unique<BuiltMap>(pathwerk_test::ArterialGrid(9, 4, 3)));
    built.push_back(std::make_unique<BuiltMap>(smallMap()));
  }
  ~Fixture() {
    PathwerkDestroy(ctx);
    GeodexerDestroy(reader);
    std::remove(path.c_str());
  }
  [[noreturn]] static void Fail(const char* what, const char* detail) {
    std::fprintf(stderr, "fuzz_conn_file: %s %s\n", what, detail);
    std::abort();
  }
};

BuiltMap::BuiltMap(std::vector<pathwerk_test::Road> r) : roads(std::move(r)) {
  std::string error;
  if (!tgxwrite::buildTgx(pathwerk_test::MapOf(roads), &map, &error)) Fixture::Fail("built map", error.c_str());
  reader = GeodexerCreate(nullptr, nullptr);
  if (GeodexerOpenIndirect(reader, &map, tgxwrite::readFromBytes, 4 << 20) != 1) Fixture::Fail("open", "built");
  PathwerkAttrInterp(reader, totalFeatureInterpretation, pathwerk_test::SegmentInterpretation, 0,
                     pathwerk_test::kMinCost);
  if (PathwerkCreate(&plain, reader) != 1 || PathwerkCreate(&ctx, reader) != 1) Fixture::Fail("handle", "built");
  const pathwerk_test::BuiltFile built(plain, 1);
  if (built.result() != 0) Fixture::Fail("build", std::to_string(built.result()).c_str());
  file = built.bytes();
  // Every feature travelled whole each way, and the links that expansion
  // reaches from there.
  GeodexerScanAllIDs(reader);
  RouteRecord whole;
  while (GeodexerNextID(reader, &whole) == 1) {
    for (const bool along : {true, false}) {
      RouteRecord rec = whole;
      if (!along) std::swap(rec.firstPoint, rec.lastPoint);
      records.push_back(rec);
      pathwerk::Successor s;
      s.ref = rec.ref;
      s.linkWord = (rec.feature & ROUTE_FEATURE_MASK) |
                   (static_cast<uint32_t>(rec.lastPoint) << pathwerk::kLinkPositionShift) |
                   (along ? pathwerk::kLinkAlong : 0);
      links.push_back(s);
    }
  }
  pathwerk::Successor out[kCapacity];
  int32_t costs[kCapacity];
  pathwerk::ExpandRequest request;
  request.level = 1;
  for (size_t i = 0; i < links.size() && links.size() < 400; ++i) {
    const int32_t n = pathwerk::ExpandNode(plain, links[i], request, out, nullptr, costs, kCapacity);
    for (int32_t k = 0; k < n; ++k) {
      const bool known = std::any_of(links.begin(), links.end(), [&](const pathwerk::Successor& l) {
        return compareRecordRefs(l.ref, out[k].ref) == 0 && (l.linkWord & 0x0fffffff) == (out[k].linkWord & 0x0fffffff);
      });
      if (!known) links.push_back(out[k]);
    }
  }
}

Fixture& fixture() {
  static Fixture f;
  return f;
}

bool documented(int32_t code) {
  switch (code) {
    case 0:
    case 1:
    case PATHWERK_ERR_MEMORY:
    case PATHWERK_ERR_CONN_FORMAT:
    case PATHWERK_ERR_CONN_READ:
    case PATHWERK_ERR_CONN_SOURCES:
    case PATHWERK_ERR_INTERNAL: return true;
    default: return false;
  }
}

bool documentedSearch(int32_t code) {
  return code >= 0 || code == PATHWERK_ERR_MEMORY || code == PATHWERK_ERR_CONN_READ || code == PATHWERK_ERR_OVERFLOW ||
         code == PATHWERK_ERR_ATTRIBUTES || code == PATHWERK_ERR_INTERNAL;
}

// Expands every link at levels 1 and 3 both ways, finds a few routes and
// asks for the connections at a few records' ends over the attached file:
// 1, or the first code that is not a success. With the file unpatched, the
// same successors and routes as from the map records.
int32_t exerciseBuilt(BuiltMap& m, bool unpatched) {
  int32_t first = 1;
  const auto note = [&](int32_t code) {
    if (!documentedSearch(code)) Fixture::Fail("undocumented search code", std::to_string(code).c_str());
    if (code < 0 && first == 1) first = code;
  };
  pathwerk::Successor a[kCapacity], b[kCapacity];
  int32_t costsA[kCapacity], costsB[kCapacity];
  for (const pathwerk::Successor& link : m.links) {
    for (const int32_t level : {1, 3}) {
      for (const bool forward : {true, false}) {
        pathwerk::ExpandRequest request;
        request.level = level;
        request.forward = forward;
        const int32_t n = pathwerk::ExpandNode(m.ctx, link, request, a, nullptr, costsA, kCapacity);
        note(n);
        for (int32_t i = 0; i < n; ++i)
          if (a[i].length < 0 || costsA[i] < 0) Fixture::Fail("successor out of range", "");
        if (!unpatched) continue;
        const int32_t plain = pathwerk::ExpandNode(m.plain, link, request, b, nullptr, costsB, kCapacity);
        if (plain != n) Fixture::Fail("an unpatched file expands otherwise", std::to_string(n).c_str());
        for (int32_t i = 0; i < n; ++i)
          if (compareRecordRefs(a[i].ref, b[i].ref) != 0 || a[i].linkWord != b[i].linkWord)
            Fixture::Fail("an unpatched file gives other successors", "");
      }
    }
  }
  for (int32_t q = 0; q < kRoutes; ++q) {
    const RouteRecord& origin = m.records[(q * 37) % m.records.size()];
    const RouteRecord& target = m.records[(q * 53 + 11) % m.records.size()];
    const int32_t found = PathwerkFind(m.ctx, &origin, 1, &target, 1);
    const int32_t cost = PathwerkCost(m.ctx);
    if (unpatched) {
      if (PathwerkFind(m.plain, &origin, 1, &target, 1) != found || PathwerkCost(m.plain) != cost)
        Fixture::Fail("an unpatched file routes otherwise", std::to_string(found).c_str());
    } else if (found < 0 && found != PATHWERK_ERR_DIRECTION && found != PATHWERK_ERR_ARGUMENT) {
      note(found);
    }
    LinkConnection connections[32];
    const int32_t connected = PathwerkFeatConnectRadius(m.ctx, &origin, 1, connections, 32, 1, -1);
    if (connected < 0 && connected != PATHWERK_ERR_DIRECTION) note(connected);
  }
  return first;
}

int32_t attachedImage(Fixture& f, const std::vector<uint8_t>& bytes, BuiltMap* m, bool unpatched) {
  if (m) {
    int32_t r = PathwerkSetConnectivity(m->ctx, bytes.data(), bytes.size());
    if (r == 0) r = exerciseBuilt(*m, unpatched);
    PathwerkCloseConnectivity(m->ctx);
    return r;
  }
  int32_t r = PathwerkSetConnectivity(f.ctx, bytes.data(), bytes.size());
  if (r == 0) {
    r = ReadEverything(f.ctx);
    uintptr_t param[3];
    if (PathwerkGetConnParam(bytes.data(), param) != 0 || param[2] > bytes.size()) Fixture::Fail("parameters", "");
  }
  PathwerkCloseConnectivity(f.ctx);
  return r;
}

int32_t attachedFile(Fixture& f, const std::vector<uint8_t>& bytes, BuiltMap* m, bool unpatched) {
  FILE* out = std::fopen(f.path.c_str(), "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
    Fixture::Fail("write", f.path.c_str());
  if (m) {
    int32_t r = PathwerkOpenConnectivity(m->ctx, f.path.c_str(), 0, 0);
    if (r == 0) r = exerciseBuilt(*m, unpatched);
    PathwerkCloseConnectivity(m->ctx);
    return r;
  }
  int32_t r = PathwerkOpenConnectivity(f.ctx, f.path.c_str(), 0, 0);
  if (r == 0) {
    r = ReadEverything(f.ctx);
    uintptr_t param[3];
    if (PathwerkReadConnParam(f.ctx, param) != 0 || param[2] > bytes.size()) Fixture::Fail("read parameters", "");
  }
  PathwerkCloseConnectivity(f.ctx);
  return r;
}

}  // namespace

// Input: a flag byte (bit 0: cut the file to the length in the next four
// bytes, modulo its size; bit 1: a built file, bits 2 and 3 choosing which
// (3 counts as 2, the small one), rather than the sample), then patches of {u32 offset modulo the size, u8 count,
// count bytes}.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& f = fixture();
  const uint8_t flags = size > 0 ? data[0] : 0;
  BuiltMap* m = (flags & 2) ? f.built[std::min<size_t>((flags >> 2) & 3, f.built.size() - 1)].get() : nullptr;
  const std::vector<uint8_t>& base = m ? m->file : f.sample;
  std::vector<uint8_t> bytes = base;
  size_t at = 0;
  size_t length = bytes.size();
  if (size > 0 && (data[at++] & 1) && size >= at + 4) {
    uint32_t cut;
    std::memcpy(&cut, data + at, 4);
    at += 4;
    length = cut % bytes.size();
  }
  bool patched = false;
  while (at + 5 <= size) {
    uint32_t offset;
    std::memcpy(&offset, data + at, 4);
    const size_t count = std::min<size_t>(data[at + 4], size - at - 5);
    at += 5;
    offset %= static_cast<uint32_t>(bytes.size());
    const size_t fits = std::min(count, bytes.size() - offset);
    std::memcpy(&bytes[offset], data + at, fits);
    patched = patched || (fits > 0 && std::memcmp(&bytes[offset], &base[offset], fits) != 0);
    at += count;
  }
  bytes.resize(length);
  const bool unpatched = !patched && length == base.size();
  const int32_t image = attachedImage(f, bytes, m, unpatched);
  const int32_t file = attachedFile(f, bytes, m, unpatched);
  if (!m && (!documented(image) || !documented(file)))
    Fixture::Fail("undocumented code", std::to_string(image).c_str());
  if (image != file)
    Fixture::Fail("image and file differ", (std::to_string(image) + " " + std::to_string(file)).c_str());
  if (unpatched && image != 1) Fixture::Fail("the base file does not read back", std::to_string(image).c_str());
  return 0;
}
