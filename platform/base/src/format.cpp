// The handheld's printf rules for CString::Format. Numbers go through the C library's
// snprintf (same digits and rounding) in the C locale, so that the decimal mark is a point
// whatever the process locale; strings and characters are handled here so that widths
// count UTF-16 characters.
#include <cassert>
#include <cstdio>
#include <string>

#include "platform/c_numbers.h"
#include "platform/cstring.h"

namespace {

using Kind = FormatArg::Kind;

// One parsed directive. In width and precision -1 means not given, which differs from 0: a
// precision of 0 cuts a string to nothing.
struct Directive {
  std::string flags;
  int width = -1;
  int precision = -1;
  int size = 0;  // -1 h, 0 none, 1 l (32-bit), 2 ll
  char16_t conversion = 0;
};

// Used for a single Run, which copies plain text and hands each directive to ParseDirective and
// then to Convert. Arguments are taken strictly from left to right through Next: first those for
// '*' width and precision, then the value itself. Output gathers in out_.
class Formatter {
 public:
  Formatter(const FormatArg* args, size_t count) : args_(args), count_(count) {}

  std::u16string Run(const char16_t* format);

 private:
  // Gives null once the arguments run out, which the callers treat like an argument of the wrong
  // kind.
  const FormatArg* Next() { return next_ < count_ ? &args_[next_++] : nullptr; }
  int NextInt();
  bool ParseDirective(const char16_t*& p, Directive& directive);
  void Convert(const Directive& directive, const char16_t* start, const char16_t* end);
  void Number(const Directive& directive, const FormatArg& arg);
  void Text(const Directive& directive, std::u16string_view text);
  void Fault(const char16_t* start, const char16_t* end);

  // Borrowed from the caller, as are the strings the arguments point to, so they must outlive the
  // run.
  const FormatArg* args_;
  size_t count_;
  size_t next_ = 0;
  std::u16string out_;
};

bool IsFlag(char16_t ch) { return ch == u'-' || ch == u'+' || ch == u' ' || ch == u'#' || ch == u'0'; }
bool IsDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Going through unsigned char avoids sign extension: byte 0xE9 becomes U+00E9 and not U+FFE9.
std::u16string Latin1(const char* s) {
  std::u16string out;
  for (; *s; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
  return out;
}

int Formatter::NextInt() {
  const FormatArg* arg = Next();
  if (!arg || (arg->kind != Kind::Signed && arg->kind != Kind::Unsigned)) {
    assert(!"Format: '*' needs an integer argument");
    // With assertions off, a missing or unfitting argument counts as 0.
    return 0;
  }
  return arg->kind == Kind::Signed ? static_cast<int>(arg->i) : static_cast<int>(arg->u);
}

// Reads flags, width, precision, size and conversion in that order and leaves p behind the
// conversion. "%-08.3lx" gives the flags "-0", width 8, precision 3, size 1 and conversion x.
bool Formatter::ParseDirective(const char16_t*& p, Directive& directive) {
  while (IsFlag(*p)) directive.flags += static_cast<char>(*p++);
  if (*p == u'*') {
    directive.width = NextInt();
    ++p;
    // A negative width from an argument means left alignment: -5 becomes the '-' flag and width 5.
    if (directive.width < 0) {
      directive.flags += '-';
      directive.width = -directive.width;
    }
  } else if (IsDigit(*p)) {
    directive.width = 0;
    while (IsDigit(*p)) directive.width = directive.width * 10 + (*p++ - u'0');
  }
  if (*p == u'.') {
    ++p;
    // A point without digits after it means precision 0, not an absent one.
    directive.precision = 0;
    if (*p == u'*') {
      directive.precision = NextInt();
      ++p;
    } else {
      while (IsDigit(*p)) directive.precision = directive.precision * 10 + (*p++ - u'0');
    }
  }
  if (*p == u'h') {
    directive.size = -1;
    ++p;
  } else if (*p == u'l') {
    directive.size = 1;
    if (*++p == u'l') {
      directive.size = 2;
      ++p;
    }
  }
  // The format ended inside the directive. p stays on the terminator, so Run can echo the piece
  // and stop.
  if (!*p) return false;
  directive.conversion = *p++;
  return true;
}

void Formatter::Fault(const char16_t* start, const char16_t* end) {
  assert(!"Format: unknown conversion or unfitting argument");
  // With assertions off, the directive appears in the output as it was written.
  out_.append(start, end);
}

void Formatter::Text(const Directive& directive, std::u16string_view text) {
  if (directive.precision >= 0 && text.size() > static_cast<size_t>(directive.precision))
    text = text.substr(0, directive.precision);
  // Width is a minimum: "%5s" with "abc" puts two spaces in front, and longer text is not cut.
  // Padding is always spaces, so a '0' flag has no effect on text.
  const size_t pad = directive.width > static_cast<int>(text.size()) ? directive.width - text.size() : 0;
  const bool left = directive.flags.find('-') != std::string::npos;
  if (!left) out_.append(pad, u' ');
  out_ += text;
  if (left) out_.append(pad, u' ');
}

void Formatter::Number(const Directive& directive, const FormatArg& arg) {
  // Rebuilds the directive in plain characters for snprintf, with the numbers from any '*' already
  // filled in.
  std::string fmt(1, '%');
  fmt += directive.flags;
  if (directive.width >= 0) fmt += std::to_string(directive.width);
  if (directive.precision >= 0) {
    fmt += '.';
    fmt += std::to_string(directive.precision);
  }
  const char conv = static_cast<char>(directive.conversion);
  // The largest double has 309 digits before the point and fits at the default precision. snprintf
  // limits longer output to 511 characters.
  char buffer[512];
  const platform::CLocaleScope cNumbers;
  if (conv == 'e' || conv == 'E' || conv == 'f' || conv == 'F' || conv == 'g' || conv == 'G') {
    std::snprintf(buffer, sizeof buffer, (fmt + conv).c_str(), arg.d);
  } else {
    // Both kinds are first brought to the same 64 bits, and the directive's size then decides how
    // many of them count.
    const uint64_t bits = arg.kind == Kind::Signed ? static_cast<uint64_t>(arg.i) : arg.u;
    long long value;
    const bool isSigned = conv == 'd' || conv == 'i';
    if (directive.size == 2) {
      value = static_cast<long long>(bits);
    } else if (directive.size == -1) {
      // "%hd" with 65535 prints -1, while "%hu" prints 65535.
      value = isSigned ? static_cast<int16_t>(bits) : static_cast<long long>(static_cast<uint16_t>(bits));
    } else {
      // No size and a single l both mean 32 bits here, so "%lx" with -1 prints eight f's and not
      // sixteen.
      value = isSigned ? static_cast<int32_t>(bits) : static_cast<long long>(static_cast<uint32_t>(bits));
    }
    // The value is now a long long whatever size was asked for, so the prefix must be ll to match
    // it.
    std::snprintf(buffer, sizeof buffer, (fmt + "ll" + conv).c_str(), value);
  }
  out_ += Widen(buffer);
}

void Formatter::Convert(const Directive& directive, const char16_t* start, const char16_t* end) {
  const char16_t c = directive.conversion;
  // Taken before the conversion is known to be valid, so an unknown one uses up an argument too
  // and later directives keep their places.
  const FormatArg* arg = Next();
  const bool integral = arg && (arg->kind == Kind::Signed || arg->kind == Kind::Unsigned);
  switch (c) {
    case u'd':
    case u'i':
    case u'u':
    case u'x':
    case u'X':
    case u'o':
      if (!integral) return Fault(start, end);
      return Number(directive, *arg);
    case u'e':
    case u'E':
    case u'f':
    case u'F':
    case u'g':
    case u'G':
      if (!arg || arg->kind != Kind::Double) return Fault(start, end);
      return Number(directive, *arg);
    case u'c':
    case u'C': {
      if (!integral) return Fault(start, end);
      const auto ch = static_cast<char16_t>(arg->kind == Kind::Signed ? arg->i : static_cast<int64_t>(arg->u));
      // The precision is dropped, so "%.0c" still prints its character. The view refers to a
      // local, which lives until Text has copied it.
      return Text(Directive{directive.flags, directive.width, -1, 0, c}, std::u16string_view(&ch, 1));
    }
    case u's':
      // A null pointer argument is accepted as well and prints as "(null)", cut and padded like
      // any text.
      if (!arg || (arg->kind != Kind::Wide && !(arg->kind == Kind::Pointer && !arg->pointer))) return Fault(start, end);
      // The length is measured before the precision applies, so the string must be terminated even
      // when only a part is printed.
      return Text(directive, arg->wide ? std::u16string_view(arg->wide) : std::u16string_view(u"(null)"));
    case u'S':
      if (!arg || (arg->kind != Kind::Narrow && !(arg->kind == Kind::Pointer && !arg->pointer)))
        return Fault(start, end);
      return Text(directive, arg->narrow ? Latin1(arg->narrow) : std::u16string(u"(null)"));
    case u'p': {
      if (!arg || arg->kind != Kind::Pointer) return Fault(start, end);
      char buffer[32];
      // At least eight upper-case digits: 0x1F gives 0000001F, and larger addresses take more.
      std::snprintf(buffer, sizeof buffer, "%08llX",
                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(arg->pointer)));
      return Text(directive, Widen(buffer));
    }
    default: return Fault(start, end);
  }
}

std::u16string Formatter::Run(const char16_t* format) {
  // A null format gives an empty result.
  for (const char16_t* p = format; p && *p;) {
    if (*p != u'%') {
      out_ += *p++;
      continue;
    }
    // Kept so that a directive that cannot be converted can be copied out whole.
    const char16_t* start = p++;
    if (*p == u'%') {
      out_ += u'%';
      ++p;
      continue;
    }
    Directive directive;
    if (!ParseDirective(p, directive)) {
      Fault(start, p);
      break;
    }
    Convert(directive, start, p);
  }
  assert(next_ == count_ && "Format: more arguments than conversions");
  return std::move(out_);
}

}  // namespace

std::u16string FormatString(const char16_t* format, const FormatArg* args, size_t count) {
  return Formatter(args, count).Run(format);
}
