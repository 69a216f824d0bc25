/*
 * Parses numbers under the fixed "C" locale, so the process's locale never changes results.
 */
#include "platform/c_numbers.h"

#include <cstdlib>

namespace platform {

locale_t CLocale() {
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

double AtofC(const char* text) { return ::strtod_l(text, nullptr, CLocale()); }

}  // namespace platform
