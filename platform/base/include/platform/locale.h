// The system default locale as a Windows locale identifier, from the environment.
#pragma once

#include <optional>
#include <string>

#include "platform/types.h"

using LCID = DWORD;

constexpr LCID LOCALE_NEUTRAL = 0x0000;

// The identifier of the environment's locale (LC_ALL, else LC_MESSAGES, else LANG):
// "en_US" gives 0x409. The C and POSIX locales count as English (United States), the
// language their conventions are taken from; a locale without a known identifier gives
// LOCALE_NEUTRAL.
LCID GetSystemDefaultLCID();

namespace platform {

// Tests fix the locale name ("fi_FI.UTF-8"); nothing returns to the environment's.
void SetSystemLocaleName(std::optional<std::string> name);
// The identifier of a POSIX locale name such as "en_US.UTF-8" or "de_DE@euro".
LCID LocaleNameToLcid(const std::string& name);

}  // namespace platform
