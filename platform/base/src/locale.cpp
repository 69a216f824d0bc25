/*
 * Turns a POSIX locale name, set by the program or else read from the environment, into a Windows
 * LCID through a fixed table.
 */
#include "platform/locale.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

namespace {

struct KnownLocale {
  std::string_view name;  // language_TERRITORY
  LCID id;
};

// The locales the program's users have; any other one is neutral.
constexpr KnownLocale kLocales[] = {
    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_CA", 0x1009}, {"en_AU", 0x0C09}, {"fr_FR", 0x040C},
    {"fr_CA", 0x0C0C}, {"de_DE", 0x0407}, {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"it_IT", 0x0410},
    {"nl_NL", 0x0413}, {"fi_FI", 0x040B}, {"sv_SE", 0x041D}, {"zh_CN", 0x0804}, {"zh_TW", 0x0404},
};
constexpr LCID kEnglishUnitedStates = 0x0409;

std::mutex mutex;
// Guarded by mutex; while it is nullopt, each query reads the environment afresh.
std::optional<std::string> fixedName;

std::string EnvironmentLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // A variable set to an empty string counts as unset, so the next one is tried.
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return "C";
}

}  // namespace

namespace platform {

void SetSystemLocaleName(std::optional<std::string> name) {
  std::lock_guard lock(mutex);
  fixedName = std::move(name);
}

LCID LocaleNameToLcid(const std::string& name) {
  // Cuts encoding and modifier: "de_DE.UTF-8" becomes "de_DE" and gives 0x0407. Without either
  // mark the npos length keeps the whole name.
  const std::string_view base = std::string_view(name).substr(0, name.find_first_of(".@"));
  if (base == "C" || base == "POSIX") return kEnglishUnitedStates;
  for (const KnownLocale& l : kLocales) {
    if (l.name == base) return l.id;
  }
  return LOCALE_NEUTRAL;
}

}  // namespace platform

LCID GetSystemDefaultLCID() {
  std::string name;
  {
    // The name is copied under the lock, so the lookup runs without it.
    std::lock_guard lock(mutex);
    name = fixedName ? *fixedName : EnvironmentLocaleName();
  }
  return platform::LocaleNameToLcid(name);
}
