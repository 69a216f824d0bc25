// The registry's items read as the home screen reads them, in every shape a user or a
// broken installer can leave them.
#include "homescreen/item_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "homescreen/item_layout.h"
#include "item_registry.h"
#include "platform/file.h"
#include "testhost/host.h"

namespace {

using homescreen::ItemKey;

std::string ReadProfileFile(const testhost::FreshDataRoot& root) {
  std::ifstream in(root.Path() / "registry.ini", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
using homescreen::ReadItemKeys;

struct KeyCase {
  const char* what;
  std::vector<RegValue> values;
  std::u16string dll;
  bool enabled;
  DWORD flags;
};

TEST(ItemKeys, ValuesOfAnyShape) {
  const std::u16string longest(MAX_PATH - 1, u'a');  // fits with its terminator
  const KeyCase cases[] = {
      {"installed",
       {Text(u"DLL", u"Glimtile.dll"), Dword(u"Enabled", 1), Dword(u"Flags", 16)},
       u"Glimtile.dll",
       true,
       16},
      {"flags 0", {Text(u"DLL", u"A.dll"), Dword(u"Flags", 0)}, u"A.dll", false, 0},
      {"flags 30 pass as they are", {Dword(u"Flags", 30)}, u"", false, 30},
      {"flags all ones", {Dword(u"Flags", 0xFFFFFFFF)}, u"", false, 0xFFFFFFFF},
      {"flags as text", {Text(u"Flags", u"16"), Text(u"Enabled", u"1")}, u"", false, 0},
      {"flags of two bytes", {RegValue{u"Flags", REG_BINARY, {16, 0}}}, u"", false, 0},
      {"dll as a number", {Dword(u"DLL", 7)}, u"", false, 0},
      {"longest dll", {Text(u"DLL", longest)}, longest, false, 0},
      {"dll a character too long", {Text(u"DLL", longest + u"a")}, u"", false, 0},
      {"dll of ten thousand characters", {Text(u"DLL", u"Glimtile.dll" + std::u16string(10000, u'x'))}, u"", false, 0},
      {"dll without terminator", {RegValue{u"DLL", REG_SZ, {'A', 0, '.', 0, 'd', 0}}}, u"A.d", false, 0},
      {"no values", {}, u"", false, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    testhost::FreshDataRoot root;
    WriteItem(u"Item", c.values);
    const std::vector<ItemKey> keys = ReadItemKeys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].name, u"Item");
    EXPECT_EQ(keys[0].dll, c.dll);
    EXPECT_EQ(keys[0].enabled, c.enabled);
    EXPECT_EQ(keys[0].flags, c.flags);
  }
}

TEST(ItemKeys, NoItemsKeyListsNothing) {
  testhost::FreshDataRoot root;
  EXPECT_TRUE(ReadItemKeys().empty());
}

// A user's thousand items are all read, in name order, and the product's item among them
// keeps a first start from installing it again. The file is written at once, as the
// registry keeps it, since a thousand single writes would each rewrite the whole file; the
// one write after it takes the file as it is now.
TEST(ItemKeys, AThousandSubkeysInNameOrder) {
  testhost::FreshDataRoot root;
  {
    std::ofstream file(root.Path() / "registry.ini", std::ios::app);
    for (int i = 0; i < 1000; ++i) {
      file << "\n[HKLM\\Software\\Microsoft\\today\\items\\Item" << std::to_string(1000 + i).substr(1)
           << "]\nDLL=sz:\"Other.dll\"\nEnabled=dword:1\n";
    }
  }
  WriteItem(u"Zz", {Text(u"DLL", u"GLIMTILE.DLL")});
  const std::vector<ItemKey> keys = ReadItemKeys();
  ASSERT_EQ(keys.size(), 1001u);
  EXPECT_EQ(keys.front().name, u"Item000");
  EXPECT_EQ(keys[999].name, u"Item999");
  EXPECT_EQ(keys[999].dll, u"Other.dll");
  EXPECT_EQ(keys.back().name, u"Zz");
  homescreen::EnsureProductItem(kProduct);
  EXPECT_EQ(ReadItemKeys().size(), 1001u);
}

// A key name longer than a registry name may be (over 255 characters) is passed over, and the
// items after it are read as ever: the product's item among them stays listed, and a first
// start writes nothing into the user's registry.
TEST(ItemKeys, AKeyNameTooLongIsPassedOver) {
  for (const size_t length : {size_t{256}, size_t{300}, size_t{5000}}) {
    SCOPED_TRACE(length);
    testhost::FreshDataRoot root;
    WriteItem(std::u16string(length, u'A'), {Text(u"DLL", u"Other.dll")});
    WriteItem(u"Mine", {Text(u"DLL", u"Glimtile.dll"), Dword(u"Enabled", 1)});
    WriteItem(u"Zz", {Text(u"DLL", u"Clock.dll")});
    std::vector<std::u16string> names;
    for (const ItemKey& key : ReadItemKeys()) names.push_back(key.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Mine", u"Zz"}));
    const std::string before = ReadProfileFile(root);
    homescreen::EnsureProductItem(kProduct);
    EXPECT_EQ(ReadProfileFile(root), before);
  }
}

struct FirstStartCase {
  const char* what;
  std::vector<std::pair<std::u16string, std::u16string>> items;  // subkey, DLL
  bool installs;
};

TEST(ItemKeys, FirstStartInstallsTheProductsItem) {
  const FirstStartCase cases[] = {
      {"empty registry", {}, true},
      {"other items only", {{u"Clock", u"Clock.dll"}}, true},
      {"ours in other letter case", {{u"Mine", u"glimtile.DLL"}}, false},
      {"ours with a trailing space", {{u"Mine", u"Glimtile.dll "}}, true},
      {"ours followed by more than a module path holds",
       {{u"Mine", u"Glimtile.dll" + std::u16string(600, u' ')}},
       true},
  };
  for (const FirstStartCase& c : cases) {
    SCOPED_TRACE(c.what);
    testhost::FreshDataRoot root;
    for (const auto& [subkey, dll] : c.items) {
      // Written with the value's full length, so that embedded terminators count.
      const auto* bytes = reinterpret_cast<const BYTE*>(dll.data());
      WriteItem(subkey, {RegValue{u"DLL", REG_SZ, std::vector<BYTE>(bytes, bytes + dll.size() * 2 + 2)}});
    }
    homescreen::EnsureProductItem(kProduct);
    EXPECT_EQ(ReadItemDword(u"Kavio", u"Enabled").has_value(), c.installs);
    if (!c.installs) continue;
    EXPECT_EQ(ReadItemDword(u"Kavio", u"Enabled"), 1u);
    EXPECT_TRUE(homescreen::ListsModule(ReadItemKeys(), u"Glimtile.dll"));
    // Run again, the installed key is found and nothing more is written.
    const size_t count = ReadItemKeys().size();
    homescreen::EnsureProductItem(kProduct);
    EXPECT_EQ(ReadItemKeys().size(), count);
  }
}

TEST(ItemLayout, ItemsStackFromTheTopWithinTheScreen) {
  const std::vector<CRect> rects = homescreen::StackItems({20, 0, 5, 0xFFFFFFFF}, CSize(240, 268));
  const std::vector<CRect> expected = {CRect(0, 0, 240, 20), CRect(0, 20, 240, 20), CRect(0, 20, 240, 25),
                                       CRect(0, 25, 240, 293)};
  EXPECT_EQ(rects, expected);
}

}  // namespace
