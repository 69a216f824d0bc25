// Libraries by device name, and the locale identifier.
#include <gtest/gtest.h>

#include "platform/library.h"
#include "platform/locale.h"

namespace {

TEST(Library, NameMapLoadsResolvesAndFrees) {
  platform::SetLibraryPath(u"Math.DLL", "libm.so.6");
  HMODULE module = LoadLibrary(u"math.dll");  // device names ignore case
  ASSERT_NE(module, nullptr);
  auto cosine = reinterpret_cast<double (*)(double)>(GetProcAddress(module, u"cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(GetProcAddress(module, u"NoSuchExport"), nullptr);
  EXPECT_TRUE(FreeLibrary(module));
  platform::SetLibraryPath(u"Math.dll", {});
  EXPECT_EQ(LoadLibrary(u"Math.dll"), nullptr);  // unknown again
}

TEST(Library, MissingFileAndUnknownNameFail) {
  EXPECT_FALSE(platform::LibraryPath(u"Module.dll").has_value());
  EXPECT_EQ(LoadLibrary(u"Module.dll"), nullptr);
  // A library the program names at start sits beside the program, under any case of its name.
  platform::SetProgramLibrary(u"Module.dll", "libModule.so");
  const auto path = platform::LibraryPath(u"MODULE.DLL");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libModule.so");
  // A test's path goes before it, and an empty one returns to the program's.
  platform::SetLibraryPath(u"Module.dll", "/nonexistent/libModule.so");
  EXPECT_EQ(LoadLibrary(u"Module.dll"), nullptr);
  platform::SetLibraryPath(u"Module.dll", {});
  EXPECT_EQ(platform::LibraryPath(u"Module.dll"), path);
  EXPECT_EQ(LoadLibrary(u"Other.dll"), nullptr);
  EXPECT_EQ(LoadLibrary(nullptr), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(Locale, EnvironmentNamesMapToIdentifiers) {
  const struct {
    const char* name;
    LCID id;
  } cases[] = {
      {"en_US.UTF-8", 0x409},    {"en_US", 0x409},       {"C", 0x409},          {"POSIX", 0x409},
      {"C.UTF-8", 0x409},        {"en_GB.UTF-8", 0x809}, {"fi_FI@euro", 0x40B}, {"de_DE.ISO-8859-1", 0x407},
      {"xx_YY", LOCALE_NEUTRAL},
  };
  for (const auto& c : cases) {
    platform::SetSystemLocaleName(c.name);
    EXPECT_EQ(GetSystemDefaultLCID(), c.id) << c.name;
  }
  platform::SetSystemLocaleName(std::nullopt);
}

}  // namespace
