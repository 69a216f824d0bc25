// The messages of the online requests, word for word, and the agent names they send.
#pragma once

#include "places/user_files.h"
#include "ui/afxwin.h"

// Plain constants with no logic: the messages are UTF-16 literals with \r\n as their line break,
// while the two agent names at the end are narrow strings, so neither kind can be passed where the
// other is expected.
constexpr LPCTSTR kNoConnectionText = u"No Internet connection,\r\n\r\nplease establish the Internet connection first.";
constexpr LPCTSTR kConnectionErrorText = u"Internet Connection Error";
constexpr LPCTSTR kOpenRequestErrorText = u"Open Request Error";
constexpr LPCTSTR kSendRequestErrorText = u"Send Request Error";
// Shares the literal of the user files, so changing it there changes it here too.
constexpr LPCTSTR kCreateFileErrorText = kavio::kCreateFileError;
constexpr LPCTSTR kNoMemoryText = u"Insufficient memory";
constexpr LPCTSTR kOpenFileErrorText = u"Open File Error";
constexpr LPCTSTR kNoDataText =
    u"No data received from server.\r\n1. Check your user-ID(Email) / password.\r\n2. Or you may need to change "
    u"request parameters.";

constexpr const char* kServiceAgent = "Tervo Service";
constexpr const char* kLocatorAgent = "Tervo Locator";
