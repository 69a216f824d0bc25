// Makes every fsync of the test program wait first, as on a busy card (the write-order
// test's wrapper of fsync applies it); zero: none.
#pragma once

#include <chrono>

void SetSyncDelay(std::chrono::microseconds delay);
