// CString operations and Format with the handheld's printf rules.
#include <gtest/gtest.h>

#include "comma_locale.h"
#include "platform/cstring.h"

namespace {

// Checks CString's editing, searching and comparing by fixed examples, then Format by a table of
// directives and the text each must give. ExpectHandheldConversions holds that table and runs
// twice, the second time inside a CommaLocale, so both runs must give the same digits. The last
// test covers directives that fit no argument, where the outcome depends on NDEBUG.
std::string Utf8(const CString& s) { return s.ToUtf8(); }

TEST(CString, EditingAndSearching) {
  CString s(u"  Main Street  ");
  s.Trim();
  EXPECT_EQ(Utf8(s), "Main Street");
  EXPECT_EQ(s.GetLength(), 11);
  EXPECT_EQ(Utf8(s.Left(4)), "Main");
  EXPECT_EQ(Utf8(s.Mid(5)), "Street");
  EXPECT_EQ(Utf8(s.Mid(5, 3)), "Str");
  // Ranges past the end are cut short, not refused: of 11 characters, Mid(20, 3) is empty and
  // Right(30) is the whole text.
  EXPECT_EQ(Utf8(s.Mid(20, 3)), "");
  EXPECT_EQ(Utf8(s.Right(3)), "eet");
  EXPECT_EQ(Utf8(s.Right(30)), "Main Street");
  EXPECT_EQ(s.Find(u'S'), 5);
  EXPECT_EQ(s.Find(u"ee"), 8);
  EXPECT_EQ(s.Find(u'x'), -1);
  EXPECT_EQ(s.ReverseFind(u'e'), 9);
  // The new text contains the one searched for, so Replace must go on behind what it put in; the
  // two e of Street become four and the count is 2.
  EXPECT_EQ(s.Replace(u"e", u"ee"), 2);
  EXPECT_EQ(Utf8(s), "Main Streeeet");
  s.MakeUpper();
  EXPECT_EQ(Utf8(s), "MAIN STREEEET");
  CString latin(u"\u00e9t\u00e9");
  latin.MakeUpper();
  EXPECT_EQ(latin, CString(u"\u00c9T\u00c9"));
  EXPECT_EQ(CString(u"abc").CompareNoCase(u"ABD"), -1);
  EXPECT_EQ(CString(u"\u00c4b").CompareNoCase(u"\u00e4B"), 0);
  EXPECT_TRUE(CString(u"a") < CString(u"b"));
  EXPECT_TRUE(CString(u"x") == u"x");
  EXPECT_TRUE(u"x" != CString(u"y"));

  CString buffer;
  char16_t* p = buffer.GetBuffer(8);
  p[0] = u'o';
  p[1] = u'k';
  // ReleaseBuffer gets no length and takes the text up to this 0, so 2 of the 8 characters remain.
  p[2] = 0;
  buffer.ReleaseBuffer();
  EXPECT_EQ(Utf8(buffer), "ok");
  EXPECT_EQ(Utf8(CString::FromUtf8("K\xc3\xb6ln")), "K\xc3\xb6ln");
}

struct FormatCase {
  const char16_t* format;
  std::function<CString(const char16_t*)> run;
  const char* expected;
};

// Captures the arguments by value behind one signature, so rows with different argument types fit
// in one array.
template <class... A>
std::function<CString(const char16_t*)> With(A... args) {
  return [=](const char16_t* f) {
    CString s;
    s.Format(f, args...);
    return s;
  };
}

void ExpectHandheldConversions() {
  const CString wide(u"Wide");
  // Rounding follows the stored binary value: 2.25 is an exact tie and goes to the even 2.2, while
  // 0.005 is stored slightly above and gives 0.01.
  const FormatCase cases[] = {
      {u"%d|%i|%5d|%-5d|%05d", With(-42, 7, 12, 12, 12), "-42|7|   12|12   |00012"},
      {u"%u %x %X %o", With(-1, 255, 255, 8), "4294967295 ff FF 10"},
      // %ld and %lu are 32-bit, as on the handheld.
      {u"%ld %lu %lx", With(int64_t{0x100000005}, int64_t{-1}, int64_t{-1}), "5 4294967295 ffffffff"},
      {u"%lld", With(int64_t{0x100000005}), "4294967301"},
      {u"%c%c%C", With(u'A', u'\u00b0', 'z'), "A\xc2\xb0z"},
      {u"[%s] [%6s] [%-6s] [%.2s]", With(u"ab", u"ab", wide, wide), "[ab] [    ab] [Wide  ] [Wi]"},
      {u"%S-%s", With("narrow", wide), "narrow-Wide"},
      {u"%f %.0f %.1f %.2f", With(1.5, 99.5, 12.34, 0.005), "1.500000 100 12.3 0.01"},
      {u"%07.04f %02lu\u00b0", With(5.25, 33u), "05.2500 33\xc2\xb0"},
      {u"%e %g %G", With(1234.5, 0.0001, 1e20), "1.234500e+03 0.0001 1E+20"},
      {u"%*d|%.*f", With(4, 7, 1, 2.25), "   7|2.2"},
      {u"100%% %s", With(u"sure"), "100% sure"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8(c.run(c.format)), c.expected) << Utf8(CString(c.format));
}

TEST(CStringFormat, HandheldConversions) {
  ExpectHandheldConversions();
  CString appended(u"x=");
  appended.AppendFormat(u"%d", 3);
  EXPECT_EQ(Utf8(appended), "x=3");
}

// The decimal mark stays a point whatever locale the process runs under.
TEST(CStringFormat, SameDigitsUnderACommaLocale) {
  const CommaLocale comma;
  // Without the locale the table would pass and prove nothing, so the test is reported as skipped.
  if (!comma.available()) GTEST_SKIP() << CommaLocale::kMissing;
  ExpectHandheldConversions();
}

// A conversion that fits no argument is the caller's fault: a debug build stops at it, the
// program as shipped writes the directive as it stands and goes on.
TEST(CStringFormatDeathTest, UnknownOrUnfittingConversion) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CString s;
#ifdef NDEBUG
  s.Format(u"a%yb", 1);
  EXPECT_EQ(s, CString(u"a%yb"));
  s.Format(u"%s!", "narrow");
  EXPECT_EQ(s, CString(u"%s!"));
  s.Format(u"%d", 1.5);
  EXPECT_EQ(s, CString(u"%d"));
  s.Format(u"%d");
  EXPECT_EQ(s, CString(u"%d"));
#else
  EXPECT_DEATH(s.Format(u"%y", 1), "unknown conversion");
  EXPECT_DEATH(s.Format(u"%s", "narrow"), "unknown conversion");
  EXPECT_DEATH(s.Format(u"%d", 1.5), "unknown conversion");
  EXPECT_DEATH(s.Format(u"%d"), "unknown conversion");
#endif
}

}  // namespace
