// Values put into the services' query strings.
#pragma once

#include <string>

#include "ui/afxwin.h"

// `value` made 8-bit (each character keeps its low byte) and percent-encoded outside the
// unreserved characters (letters, digits, '-', '.', '_', '~'), which go out as they are.
std::string QueryValue(const CString& value);
std::string QueryValue(std::string_view narrow);
