// The list of maps open together: which entry a new map takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/map_list.h"

namespace {

// Runs one update on a fixed array, as the callers of the list hold it, and returns the first
// count entries, so a wrong count shows up as a wrong length. The before list must not exceed
// kMaxListedMaps, as the copy loop has no bounds check.
std::vector<std::u16string> Apply(std::vector<std::u16string> before, const std::u16string& added) {
  CString paths[kMaxListedMaps];
  int count = 0;
  for (const auto& p : before) paths[count++] = CString(p.c_str());
  UpdateMapList(paths, count, CString(added.c_str()));
  std::vector<std::u16string> after;
  for (int i = 0; i < count; ++i) after.push_back(paths[i].GetString());
  return after;
}

// Builds a full list, oldest first, with the given path at index 0 and m1 to m9 after it.
std::vector<std::u16string> TenMaps(const std::u16string& first) {
  std::vector<std::u16string> maps{first};
  // Each name gets a single digit, which holds only while kMaxListedMaps is at most 10.
  for (int i = 1; i < kMaxListedMaps; ++i)
    maps.push_back(u"\\Maps\\m" + std::u16string(1, char16_t(u'0' + i)) + u".tgx");
  return maps;
}

// Gives the expected full list after an eviction: one entry leaves, the rest keep their order and
// the new map goes last. With Hwy_US.tgx first and index 1, m1 leaves and the result is Hwy_US, m2
// to m9, then a.
std::vector<std::u16string> Without(std::vector<std::u16string> maps, size_t index, const std::u16string& added) {
  maps.erase(maps.begin() + static_cast<long>(index));
  maps.push_back(added);
  return maps;
}

TEST(MapList, NewMapTakesItsPlace) {
  const std::u16string a = u"\\Maps\\a.tgx", b = u"\\Maps\\b.tgx", c = u"\\Maps\\c.tgx";
  const struct {
    const char* what;
    std::vector<std::u16string> before;
    std::u16string added;
    // Compared whole, so order and letter case count: a path relisted in capitals must come back
    // in capitals.
    std::vector<std::u16string> after;
  } cases[] = {
      {"first map", {}, a, {a}},
      {"same path again moves last", {a, b, c}, a, {b, c, a}},
      {"same path, last already", {a, b}, b, {a, b}},
      {"other letter case of a listed path", {a, b, c}, u"\\MAPS\\A.TGX", {b, c, u"\\MAPS\\A.TGX"}},
      {"same name in another folder replaces the last",
       {a, b},
       u"\\Storage Card\\a.tgx",
       {a, u"\\Storage Card\\a.tgx"}},
      {"a name inside another name is another map", {u"\\Maps\\data.tgx"}, a, {u"\\Maps\\data.tgx", a}},
      {"a name inside a folder name is another map", {u"\\Maps\\a.tgx.d\\b.tgx"}, a, {u"\\Maps\\a.tgx.d\\b.tgx", a}},
      {"eleventh map: the oldest leaves", TenMaps(u"\\Maps\\m0.tgx"), a, Without(TenMaps(u"\\Maps\\m0.tgx"), 0, a)},
      {"eleventh map: a highway map first stays", TenMaps(u"\\Maps\\Hwy_US.tgx"), a,
       Without(TenMaps(u"\\Maps\\Hwy_US.tgx"), 1, a)},
      {"eleventh map: highway prefix in any case", TenMaps(u"\\Maps\\hwy_us.tgx"), a,
       Without(TenMaps(u"\\Maps\\hwy_us.tgx"), 1, a)},
      {"eleventh map: Hwy only in the folder name", TenMaps(u"\\Hwy_\\m0.tgx"), a,
       Without(TenMaps(u"\\Hwy_\\m0.tgx"), 0, a)},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the label tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(Apply(c.before, c.added), c.after) << c.what;
}

TEST(MapList, RemovingAnEntryClosesTheGap) {
  CString paths[kMaxListedMaps] = {u"a", u"b", u"c"};
  int count = 3;
  RemoveFromMapList(paths, count, 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(paths[1], CString(u"c"));
  // The vacated slot past the new count must be cleared, not left holding a second "c".
  EXPECT_TRUE(paths[2].IsEmpty());
  // Index 5 lies beyond the two remaining entries, so the call must leave the count alone.
  RemoveFromMapList(paths, count, 5);
  EXPECT_EQ(count, 2);
}

}  // namespace
