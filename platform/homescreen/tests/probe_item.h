// What the probe item saw of the home screen and what it answers, shared by the probe
// module and the tests that reach it through its ProbeControl export.
#pragma once

#include "ui/today.h"

struct ProbeState {
  // Answer to the refresh query: the height written into the record, and the result.
  DWORD height = 20;
  LRESULT answer = 1;
  int queries = 0;
  // The record and the parent handed to InitializeCustomItem, and the record of the
  // last query.
  TODAYLISTITEM initRecord{};
  HWND parent;
  const TODAYLISTITEM* queriedRecord = nullptr;
};

using ProbeControlFn = ProbeState* (*)();
