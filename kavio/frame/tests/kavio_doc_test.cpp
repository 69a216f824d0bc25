// The document: maps opened together into one reader, the arena each gets, the messages
// of maps that cannot be opened, and the list afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "frame/kavio_app.h"
#include "frame/kavio_doc.h"
#include "index_writer.h"
#include "resources/resource.h"
#include "stand_in_files.h"
#include "testhost/host.h"
#include "tgx_writer.h"
#include "ui_sleeps.h"

using testhost::Host;

namespace {

// A map of one road, small enough to write for every test.
std::vector<uint8_t> SmallMap(const std::string& name) {
  std::istringstream text("tgx version=1.0\nmeta FILENAME: " + name +
                          "\nrecord key=0xc17679f6\nfeature 0x00000402 231|Rantatie|40\n"
                          "pt 18566000 44885000 18572000 44885000 18578000 44885000\n");
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(tgxwrite::buildTgxFromDescription(text, &bytes, &error)) << error;
  return bytes;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Folders nested so deep that the path is longer than the reader takes.
std::filesystem::path DeepFolder() {
  std::filesystem::path deep;
  for (int i = 0; i < 6; ++i) deep /= std::string(60, char('a' + i));
  return deep;
}

// A map cut inside its header, which the reader takes without adding a source.
constexpr long kCutHeaderBytes = 60;

// The index file beside a map, with its start centre, so that opening the map asks nothing.
std::vector<uint8_t> SmallIndex() {
  inxwrite::IndexHeader header;
  header.centreX = 18572000;
  header.centreY = 44885000;
  header.areaName = "TEST";
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(inxwrite::buildIndex(header, &bytes, &error)) << error;
  return bytes;
}

// Maps under "\My Documents\": a.tgx, b.tgx, data.tgx (each with its index), a container
// of two members, a file that is not a map, one cut short and the sample town cut in half.
struct MapFolder {
  explicit MapFolder(const testhost::FreshDataRoot& root) : folder(root.Path() / "My Documents") {
    for (const char* name : {"a", "b", "data"}) {
      WriteFile(folder / (std::string(name) + ".tgx"), SmallMap(std::string(name) + ".tgx"));
      WriteFile(folder / (std::string(name) + ".inx"), SmallIndex());
    }
    tgxwrite::ContainerSpec members;
    members.members = {{"a.tgx", 11}, {"b.tgx", 12}};
    std::vector<uint8_t> container;
    std::string error;
    EXPECT_TRUE(tgxwrite::buildTgm(
        members,
        [&](const std::string& path, std::vector<uint8_t>* bytes) {
          *bytes = SmallMap(path);
          return true;
        },
        &container, &error))
        << error;
    WriteFile(folder / "pair.tgm", container);
    WriteFile(folder / "junk.tgx", std::vector<uint8_t>(200, 0x5A));
    WriteFile(folder / DeepFolder() / "deep.tgx", SmallMap("deep.tgx"));
    const std::vector<uint8_t> whole = SmallMap("short.tgx");
    WriteFile(folder / "short.tgx", std::vector<uint8_t>(whole.begin(), whole.begin() + kCutHeaderBytes));
    std::ifstream sample(KAVIO_SAMPLE_MAP, std::ios::binary);
    const std::vector<uint8_t> town{std::istreambuf_iterator<char>(sample), std::istreambuf_iterator<char>()};
    WriteFile(folder / "half.tgx", std::vector<uint8_t>(town.begin(), town.begin() + town.size() / 2));
  }
  std::string Host(const std::string& name) const { return (folder / name).string(); }
  std::filesystem::path folder;
};

// The message box's edit keeps line breaks as single line feeds.
CString WithoutReturns(CString text) {
  text.Remove(u'\r');
  return text;
}

CString Device(const char16_t* name) { return CString(u"\\My Documents\\") + name; }

CKavio6Doc* Doc() {
  auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  return frame ? dynamic_cast<CKavio6Doc*>(frame->GetActiveDocument()) : nullptr;
}

std::vector<CString> Listed() {
  std::vector<CString> list;
  for (int i = 0; i < Doc()->mapCount; ++i) list.push_back(Doc()->mapPaths[i]);
  return list;
}

int Sources() { return Doc()->reader ? fTgxRdrNSources(Doc()->reader) : 0; }

// Records the arena each open asks for.
std::vector<int32_t> arenas;
int32_t RecordingOpen(Geodexer* reader, const char* path, int32_t arenaBytes) {
  arenas.push_back(arenaBytes);
  return GeodexerOpen(reader, path, arenaBytes);
}

struct ArenaRecorder {
  ArenaRecorder() {
    arenas.clear();
    CKavio6Doc::mapOpener = &RecordingOpen;
  }
  ~ArenaRecorder() { CKavio6Doc::mapOpener = &GeodexerOpen; }
};

void Open(Host& h, const CString& path) {
  h.Do([path] { theApp.OpenDocumentFile(path); });
}

TEST(KavioDoc, OneMapGetsAMillionBytesAndSeveralShareEightHundredThousandEach) {
  testhost::FreshDataRoot root;
  MapFolder maps(root);
  ArenaRecorder recorder;
  Host::RunProgram(theApp, {maps.Host("a.tgx")}, [&](Host& h) {
    EXPECT_EQ(arenas, std::vector<int32_t>{1000000});
    arenas.clear();
    Open(h, Device(u"b.tgx"));
    EXPECT_EQ(arenas, (std::vector<int32_t>{800000, 800000}));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<std::vector<CString>>(Listed), (std::vector<CString>{Device(u"a.tgx"), Device(u"b.tgx")}));
    EXPECT_EQ(h.Query<int>(Sources), 2);
    EXPECT_EQ(h.Query<int>([] { return Doc()->mapsOpen; }), 1);
    // The same map again: one entry, moved last, and the reader holds each map once.
    Open(h, Device(u"A.TGX"));
    EXPECT_EQ(h.Query<std::vector<CString>>(Listed), (std::vector<CString>{Device(u"b.tgx"), Device(u"A.TGX")}));
    EXPECT_EQ(h.Query<int>(Sources), 2);
    // A name inside a listed name is another map.
    Open(h, Device(u"data.tgx"));
    EXPECT_EQ(h.Query<int>([] { return Doc()->mapCount; }), 3);
  });
}

// Each bad map: its message, the maps open before stay open, and a good map opens later.
TEST(KavioDoc, MapThatCannotBeOpenedLeavesTheListAndTheOthersStayOpen) {
  testhost::FreshDataRoot root;
  MapFolder maps(root);
  // "named pipe.tgx" and so on: what stands in a map's place and is no file.
  for (const standin::StandIn& standIn : standin::kStandIns)
    ASSERT_TRUE(standin::Put(maps.folder / (std::string(standIn.what) + ".tgx"), standIn.kind));
  const struct {
    const char16_t* name;
    const char16_t* message;
    uint64_t waitedMs;
  } cases[] = {
      {u"junk.tgx", u"Kavio can not recognize \r\nmap file. It may be corrupted.", 4000},
      // The reader opens containers only by their members: a container named as a map is
      // not a map.
      {u"pair.tgm", u"Kavio can not recognize \r\nmap file. It may be corrupted.", 4000},
      // The sample town cut in half: whole header, tables that reach past the file's end.
      {u"half.tgx", u"Kavio can not recognize \r\nmap file. It may be corrupted.", 4000},
      {u"short.tgx", u"Map File Number Error.", 0},
      {u"missing.tgx", u"Map file open failed.", 0},
      // What is no file is refused at once, as a file that cannot be opened.
      {u"named pipe.tgx", u"Map file open failed.", 0},
      {u"folder.tgx", u"Map file open failed.", 0},
      {u"device.tgx", u"Map file open failed.", 0},
      {u"dangling link.tgx", u"Map file open failed.", 0},
      {nullptr, u"Map file open failed.", 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? CString(c.name).ToUtf8() : "deep");
    Host::RunProgram(theApp, {maps.Host("a.tgx")}, [&](Host& h) {
      const uint64_t before = h.Now();
      Open(h, c.name ? Device(c.name) : *platform::HostToDevice((maps.folder / DeepFolder() / "deep.tgx").string()));
      ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
      EXPECT_EQ(WithoutReturns(h.ControlText(IDC_MESSAGE_TEXT)), WithoutReturns(c.message));
      EXPECT_EQ(h.Now() - before, c.waitedMs);
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(h.Query<std::vector<CString>>(Listed), std::vector<CString>{Device(u"a.tgx")});
      EXPECT_EQ(h.Query<int>(Sources), 1);
      EXPECT_EQ(h.Query<int>([] { return Doc()->mapsOpen; }), 1);
      EXPECT_EQ(h.Query<CString>([] { return Doc()->GetPathName(); }), Device(u"a.tgx"));
      Open(h, Device(u"b.tgx"));
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(h.Query<int>(Sources), 2);
    });
  }
}

// A refused map's two tries wait under the wait cursor; the message that follows, asked
// while the open still runs, has the ordinary cursor.
TEST(KavioDoc, RefusedMapWaitsUnderTheWaitCursor) {
  testhost::FreshDataRoot root;
  MapFolder maps(root);
  UiSleeps sleeps;
  Host::RunProgram(theApp, {maps.Host("a.tgx")}, [&](Host& h) {
    h.Do([&] { sleeps.seen.clear(); });
    Open(h, Device(u"junk.tgx"));
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    ASSERT_EQ(sleeps.seen.size(), 2u);
    for (const UiSleeps::Seen& wait : sleeps.seen) {
      EXPECT_EQ(wait.ms, 2000u);
      EXPECT_EQ(wait.waitDepth, 1);
      EXPECT_TRUE(wait.waitShown);
    }
    EXPECT_FALSE(h.Query<bool>(ui::WaitCursorShown));
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.Query<int>(ui::WaitCursorDepth), 0);
    EXPECT_FALSE(h.Query<bool>(ui::WaitCursorShown));
  });
}

TEST(KavioDoc, RefusedFirstMapLeavesAnEmptyDocumentAndTheProgramGoesOn) {
  testhost::FreshDataRoot root;
  MapFolder maps(root);
  Host::RunProgram(theApp, {maps.Host("junk.tgx")}, [&](Host& h) {
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_TRUE(h.InitResult());
    EXPECT_EQ(h.Query<int>([] { return Doc()->mapCount; }), 0);
    EXPECT_TRUE(h.Query<bool>([] { return Doc()->reader == nullptr && Doc()->route == nullptr; }));
    EXPECT_TRUE(h.Query<bool>([] { return theApp.RecentFiles().empty(); }));
  });
}

// A view of the document that notes whether the handles still existed when it heard that
// they are about to go.
class SpyView : public CView {
 public:
  void OnDraw(CDC*) override {}
  void OnUpdate(CView*, LPARAM hint, CObject*) override {
    if (hint == kHintMapsClosing) warnedWithHandles.push_back(Doc()->reader && Doc()->route);
  }
  std::vector<bool> warnedWithHandles;
};

// Whether the document still held its reader each time a route handle was destroyed.
std::vector<bool> readerAtRouteDestruction;
int32_t WatchedRouteDestroy(RouteContext* route) {
  readerAtRouteDestruction.push_back(Doc()->reader != nullptr);
  return PathwerkDestroy(route);
}

// Closing releases the route handle before the reader it refers to, after the views have
// dropped their copies, and forgets the list without touching the recent files.
TEST(KavioDoc, CloseAllMapsReleasesBothHandlesAndEmptiesTheList) {
  testhost::FreshDataRoot root;
  MapFolder maps(root);
  Host::RunProgram(theApp, {maps.Host("a.tgx")}, [&](Host& h) {
    Open(h, Device(u"b.tgx"));
    SpyView spy;
    readerAtRouteDestruction.clear();
    h.Do([&] {
      Doc()->AddView(&spy);
      CKavio6Doc::routeDestroyer = &WatchedRouteDestroy;
      Doc()->CloseAllMaps();
      CKavio6Doc::routeDestroyer = &PathwerkDestroy;
      Doc()->RemoveView(&spy);
    });
    EXPECT_EQ(spy.warnedWithHandles, std::vector<bool>{true});
    EXPECT_EQ(readerAtRouteDestruction, std::vector<bool>{true});
    EXPECT_TRUE(h.Query<bool>([] { return Doc()->reader == nullptr && Doc()->route == nullptr; }));
    EXPECT_EQ(h.Query<int>([] { return Doc()->mapCount + Doc()->mapsOpen; }), 0);
    EXPECT_EQ(h.Query<CString>([] { return Doc()->GetPathName(); }), CString(u"NONE"));
    EXPECT_EQ(h.Query<std::vector<CString>>([] { return theApp.RecentFiles(); }),
              (std::vector<CString>{Device(u"b.tgx"), Device(u"a.tgx")}));
  });
}

}  // namespace
