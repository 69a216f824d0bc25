// CString: a UTF-16 string with the MFC interface the program uses, and Format with the
// handheld's printf rules (see FormatArg).
#pragma once

#include <array>
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/types.h"

class CString;

// One argument of Format. The kinds are fixed at the call, so a conversion that does not
// fit its argument is caught (an assertion in debug builds).
struct FormatArg {
  enum class Kind { Signed, Unsigned, Double, Wide, Narrow, Pointer };
  Kind kind;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
  const char16_t* wide = nullptr;
  const char* narrow = nullptr;
  const void* pointer = nullptr;

  template <class T>
  requires(std::is_integral_v<T> || std::is_enum_v<T>) FormatArg(T v) {
    if constexpr (std::is_enum_v<T>) {
      kind = Kind::Signed;
      i = static_cast<int64_t>(v);
    } else if constexpr (std::is_signed_v<T>) {
      kind = Kind::Signed;
      i = v;
    } else {
      kind = Kind::Unsigned;
      u = v;
    }
  }
  FormatArg(double v) : kind(Kind::Double), d(v) {}
  FormatArg(float v) : kind(Kind::Double), d(v) {}
  FormatArg(const char16_t* v) : kind(Kind::Wide), wide(v) {}
  FormatArg(const char* v) : kind(Kind::Narrow), narrow(v) {}
  FormatArg(const CString& v);
  FormatArg(const void* v) : kind(Kind::Pointer), pointer(v) {}
};

// Formats like the handheld's swprintf: %d %i %u %x %X %o %c %C %s %S %e %E %f %g %G %p %%,
// with flags "-+ #0", width and precision (also '*'), and the sizes h, l (32-bit, as on the
// handheld) and ll. %s takes a wide string, %S a narrow one (one byte per character). A
// conversion that is unknown or does not fit its argument fails an assertion; without
// assertions it is copied as it stands.
std::u16string FormatString(const char16_t* format, const FormatArg* args, size_t count);

class CString {
 public:
  CString() = default;
  CString(const char16_t* text) : s_(text ? text : u"") {}
  CString(const char16_t* text, int length) : s_(text, static_cast<size_t>(length)) {}
  explicit CString(char16_t ch, int repeat = 1) : s_(static_cast<size_t>(repeat), ch) {}
  explicit CString(std::u16string text) : s_(std::move(text)) {}
  explicit CString(std::u16string_view text) : s_(text) {}

  // Narrow text of the host (file names, environment) is UTF-8.
  static CString FromUtf8(std::string_view text);
  std::string ToUtf8() const;

  const std::u16string& str() const { return s_; }
  operator LPCTSTR() const { return s_.c_str(); }
  LPCTSTR GetString() const { return s_.c_str(); }

  int GetLength() const { return static_cast<int>(s_.size()); }
  BOOL IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  char16_t GetAt(int i) const { return s_.at(static_cast<size_t>(i)); }
  void SetAt(int i, char16_t ch) { s_.at(static_cast<size_t>(i)) = ch; }
  char16_t operator[](int i) const { return GetAt(i); }

  CString& operator=(const char16_t* text) {
    s_ = text ? text : u"";
    return *this;
  }
  CString& operator=(char16_t ch) {
    s_.assign(1, ch);
    return *this;
  }
  CString& operator+=(const CString& s) {
    s_ += s.s_;
    return *this;
  }
  CString& operator+=(const char16_t* text) {
    if (text) s_ += text;
    return *this;
  }
  CString& operator+=(char16_t ch) {
    s_ += ch;
    return *this;
  }

  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString& a, const char16_t* b) { return CString(a.s_ + (b ? b : u"")); }
  friend CString operator+(const char16_t* a, const CString& b) { return CString((a ? a : u"") + b.s_); }
  friend CString operator+(const CString& a, char16_t b) { return CString(a.s_ + b); }
  friend CString operator+(char16_t a, const CString& b) { return CString(a + b.s_); }

  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const char16_t* b) { return a.Compare(b) == 0; }
  friend bool operator==(const char16_t* a, const CString& b) { return b.Compare(a) == 0; }
  friend bool operator!=(const CString& a, const CString& b) { return a.s_ != b.s_; }
  friend bool operator!=(const CString& a, const char16_t* b) { return a.Compare(b) != 0; }
  friend bool operator!=(const char16_t* a, const CString& b) { return b.Compare(a) != 0; }
  friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }
  friend bool operator<(const CString& a, const char16_t* b) { return a.Compare(b) < 0; }
  friend bool operator>(const CString& a, const CString& b) { return a.s_ > b.s_; }
  friend bool operator>(const CString& a, const char16_t* b) { return a.Compare(b) > 0; }
  friend bool operator<=(const CString& a, const CString& b) { return a.s_ <= b.s_; }
  friend bool operator>=(const CString& a, const CString& b) { return a.s_ >= b.s_; }

  // Ordinal comparison (code units); CompareNoCase folds ASCII and Latin-1 letters.
  int Compare(const char16_t* text) const;
  int CompareNoCase(const char16_t* text) const;

  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;
  CString SpanIncluding(const char16_t* set) const;
  CString SpanExcluding(const char16_t* set) const;

  int Find(char16_t ch, int start = 0) const;
  int Find(const char16_t* sub, int start = 0) const;
  int ReverseFind(char16_t ch) const;
  int FindOneOf(const char16_t* set) const;

  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  CString& TrimLeft();
  CString& TrimLeft(char16_t ch);
  CString& TrimLeft(const char16_t* set);
  CString& TrimRight();
  CString& TrimRight(char16_t ch);
  CString& TrimRight(const char16_t* set);
  CString& Trim() {
    TrimRight();
    return TrimLeft();
  }
  CString& Trim(char16_t ch) {
    TrimRight(ch);
    return TrimLeft(ch);
  }
  CString& Trim(const char16_t* set) {
    TrimRight(set);
    return TrimLeft(set);
  }

  int Replace(char16_t from, char16_t to);
  int Replace(const char16_t* from, const char16_t* to);
  int Remove(char16_t ch);
  int Insert(int index, char16_t ch);
  int Insert(int index, const char16_t* text);
  int Delete(int index, int count = 1);

  // The buffer holds at least minLength characters plus a terminator; ReleaseBuffer(-1)
  // takes the length up to the first zero.
  char16_t* GetBuffer(int minLength = 0);
  char16_t* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  template <class... A>
  void Format(const char16_t* format, const A&... args) {
    const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
    s_ = FormatString(format, list.data(), list.size());
  }
  template <class... A>
  void AppendFormat(const char16_t* format, const A&... args) {
    const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
    s_ += FormatString(format, list.data(), list.size());
  }

 private:
  std::u16string s_;
};

inline FormatArg::FormatArg(const CString& v) : kind(Kind::Wide), wide(v.GetString()) {}

// Letter-case folding used wherever the device compares names without regard to case:
// ASCII and Latin-1 letters.
char16_t FoldCase(char16_t ch);
char16_t UpperCase(char16_t ch);
char16_t LowerCase(char16_t ch);
