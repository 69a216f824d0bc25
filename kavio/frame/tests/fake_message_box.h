// The message box as these tests see it: each call is recorded and answered with 1.
#pragma once

#include <vector>

#include <platform/afx.h>

std::vector<CString>& ShownMessages();
