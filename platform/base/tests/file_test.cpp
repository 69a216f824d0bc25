// Files and searches by device path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "platform/file.h"
#include "platform/profile.h"
#include "platform/serial_port.h"
#include "platform/wave_file.h"
#include "stand_in_files.h"
#include "temp_root.h"

namespace {

std::vector<std::string> Find(const char16_t* pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATA data;
  HANDLE h = FindFirstFile(pattern, &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(CString(data.cFileName).ToUtf8() + "/" + std::to_string(data.dwFileAttributes));
  } while (FindNextFile(h, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  FindClose(h);
  return names;
}

TEST(Files, WildcardsIgnoreCaseAndCardsAreMarked) {
  TempDataRoot root;
  platform::SetStorageCards({CString(u"Storage Card")});
  root.Put("My Documents/b.TGX", "12345");
  root.Put("My Documents/A.tgx");
  root.Put("My Documents/a.tgz");
  root.Put("My Documents/Kavio.wpb");
  // A replacement cut short by a kill leaves its temporary; searches never list it.
  root.Put("My Documents/Kavio.wpb.kavio-a1B2c3");
  root.Put("Storage Card/Atlora/EUR_Atlora1.dat");
  root.Put("Atlora/x");
  root.Put("registry.ini", "; profile");

  using V = std::vector<std::string>;
  EXPECT_EQ(Find(u"\\my documents\\*.tgx"), (V{"A.tgx/128", "b.TGX/128"}));
  EXPECT_EQ(Find(u"\\My Documents\\?.tg?"), (V{"A.tgx/128", "a.tgz/128", "b.TGX/128"}));
  EXPECT_EQ(Find(u"\\My Documents\\*.*").size(), 4u);
  EXPECT_EQ(Find(u"\\STORAGE CARD\\atlora\\???_Atlora*.dat"), (V{"EUR_Atlora1.dat/128"}));
  // The root lists the folders, the card with TEMPORARY|DIRECTORY, and hides the profile.
  EXPECT_EQ(Find(u"\\*"), (V{"Atlora/16", "My Documents/16", "Storage Card/272"}));
  EXPECT_TRUE(Find(u"\\My Documents\\*.trp").empty());
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(Find(u"\\..\\*").empty());

  EXPECT_EQ(GetFileAttributes(u"\\storage card"), FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributes(u"\\My Documents"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributes(u"\\My Documents\\kavio.WPB"), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributes(u"\\My Documents\\none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(DeleteFile(u"\\MY DOCUMENTS\\KAVIO.WPB"));
  EXPECT_EQ(GetFileAttributes(u"\\My Documents\\Kavio.wpb"), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(DeleteFile(u"\\My Documents\\Kavio.wpb"));
}

TEST(Files, CFileReadsWritesSeeksAndKeepsNewNames) {
  TempDataRoot root;
  root.Put("My Documents/keep.txt");
  CFile file;
  ASSERT_TRUE(file.Open(u"\\MY DOCUMENTS\\Recent.Dst", CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite));
  EXPECT_EQ(file.Write("hello world", 11), 11u);
  file.Close();
  EXPECT_TRUE(std::filesystem::exists(root.path() / "My Documents" / "Recent.Dst"));

  ASSERT_TRUE(
      file.Open(u"\\my documents\\recent.dst", CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate));
  EXPECT_EQ(file.GetLength(), 11u);
  EXPECT_EQ(file.Seek(6, CFile::begin), 6u);
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
  EXPECT_STREQ(buffer, "world");
  EXPECT_EQ(file.SeekToEnd(), 11u);
  EXPECT_EQ(file.Write("!", 1), 1u);
  file.SeekToBegin();
  EXPECT_EQ(file.GetPosition(), 0u);
  EXPECT_EQ(file.GetLength(), 12u);
  file.Close();

  CFileException error;
  EXPECT_FALSE(file.Open(u"\\My Documents\\missing.dat", CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  EXPECT_FALSE(file.Open(u"\\My Documents", CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::accessDenied);
  EXPECT_FALSE(file.Open(u"\\..\\outside.dat", CFile::modeCreate | CFile::modeWrite, &error));
  EXPECT_EQ(error.m_cause, CFileException::badPath);
  EXPECT_FALSE(std::filesystem::exists(root.path().parent_path() / "outside.dat"));
}

// Only a regular file opens: whatever else stands in a file's place fails at once with its
// cause, whatever the mode, and is left as it was.
TEST(Files, CFileOpensOnlyRegularFiles) {
  const UINT modes[] = {CFile::modeRead | CFile::shareDenyNone, CFile::modeReadWrite,
                        CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate};
  for (const bool writerAttached : {false, true}) {
    for (const standin::StandIn& standIn : standin::kStandIns) {
      SCOPED_TRACE(std::string(standIn.what) + (writerAttached ? " with a writer" : ""));
      TempDataRoot root;
      root.Put("My Documents/lehtola.inx", "regular");
      const std::filesystem::path at = root.path() / "My Documents" / "lehtola.inx";
      ASSERT_TRUE(standin::Put(at, standIn.kind));
      const int writer = writerAttached ? ::open(at.c_str(), O_RDWR | O_NONBLOCK) : -1;
      for (const UINT mode : modes) {
        // Creating through a dangling link makes the file it names, as it should.
        const bool dangling = standIn.kind == standin::Kind::kDanglingLink;
        if (dangling && (mode & CFile::modeCreate)) continue;
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(u"\\My Documents\\lehtola.inx", mode, &error));
        EXPECT_FALSE(file.IsOpen());
        if (mode == modes[0]) {
          EXPECT_EQ(error.m_cause, dangling ? CFileException::fileNotFound : CFileException::accessDenied);
        }
      }
      if (writer >= 0) ::close(writer);
      std::error_code ec;
      EXPECT_FALSE(std::filesystem::is_regular_file(at, ec));
    }
  }
  // The descriptor of a regular file blocks as usual once open.
  TempDataRoot root;
  root.Put("My Documents/a.dat", "bytes");
  CFile file;
  ASSERT_TRUE(file.Open(u"\\My Documents\\a.dat", CFile::modeRead));
  char buffer[8] = {};
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
  const int fd = platform::OpenRegularFile((root.path() / "My Documents" / "a.dat").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  ::close(fd);
}

// Whatever stands in the place of the profile, the port map or a voice prompt is refused at
// once as a file that cannot be read (a pipe froze each read for good): the defaults hold and
// no write replaces it. A dangling link is no file, which a write then creates.
TEST(Files, LayerDataFilesReadOnlyRegularFiles) {
  for (const standin::StandIn& standIn : standin::kStandIns) {
    SCOPED_TRACE(standIn.what);
    const bool missing = standIn.kind == standin::Kind::kDanglingLink;
    TempDataRoot root;
    root.Put("by-id/usb-receiver");
    ::setenv("KAVIO_SERIAL_BY_ID", (root.path() / "by-id").c_str(), 1);
    const char* const files[] = {"registry.ini", ".ports", "prompt.wav"};
    for (const char* file : files) ASSERT_TRUE(standin::Put(root.path() / file, standIn.kind)) << file;

    platform::Profile profile(platform::ProfilePath());
    EXPECT_EQ(profile.GetProfileInt(u"S", u"V", 5), 5u);
    EXPECT_EQ(profile.WriteProfileInt(u"S", u"V", 1), missing);
    // Only the by-id default knows COM1:, and it counts only while there is no map.
    EXPECT_EQ(platform::ResolvePort(u"COM1:").has_value(), missing);
    EXPECT_EQ(platform::RegisterPort(u"COM2:", "/dev/ttyS1"), missing);
    EXPECT_FALSE(platform::ReadWaveFile(root.path() / "prompt.wav"));
    ::unsetenv("KAVIO_SERIAL_BY_ID");
    if (missing) continue;
    for (const char* file : files) {
      std::error_code ec;
      EXPECT_FALSE(std::filesystem::is_regular_file(root.path() / file, ec)) << file;
    }
  }
}

TEST(Files, WildcardMatching) {
  struct Case {
    const char16_t* pattern;
    const char16_t* name;
    bool match;
  };
  const Case cases[] = {
      {u"*", u"", true},
      {u"*.dat", u"x.DAT", true},
      {u"*.dat", u"x.dat.bak", false},
      {u"???_*", u"EUR_A", true},
      {u"???_*", u"EU_A", false},
      {u"a*b*c", u"aXbYbZc", true},
      {u"a*b*c", u"aXbYc!", false},
      {u"*.*", u"noext", true},
      {u"\u00c4*", u"\u00e4x", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::WildcardMatch(c.pattern, c.name), c.match)
        << CString(c.pattern).ToUtf8() << " " << CString(c.name).ToUtf8();
}

}  // namespace
