// Numbers that the program writes or reads (files, profile, texts shown) use the C
// notation, a point as the decimal mark, whatever the process locale: the window layer
// takes that locale from the environment, and a comma locale would otherwise change
// what snprintf prints and atof reads.
#pragma once

#include <locale.h>

namespace platform {

// The C locale as an object, for the *_l functions and uselocale; made once.
locale_t CLocale();

// atof's reading (leading blanks, sign, digits, a point, an exponent; 0 when nothing
// reads) in the C notation.
double AtofC(const char* text);

// Switches this thread to the C locale for its lifetime (snprintf has no variant that
// takes a locale).
class CLocaleScope {
 public:
  CLocaleScope() : previous_(::uselocale(CLocale())) {}
  ~CLocaleScope() { ::uselocale(previous_); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t previous_;
};

}  // namespace platform
