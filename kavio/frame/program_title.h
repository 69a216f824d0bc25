// The program's name: the application's registry name and the title its windows and dialogs
// put back in the top bar when they leave it.
#pragma once

inline constexpr const char16_t* kProgramTitle = u"Kavio";
