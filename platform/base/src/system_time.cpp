/*
 * Answers system time queries from the current clock and logs requests to change the time without
 * carrying them out, so a set time never shows up in a later query.
 */
#include "platform/system_time.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <utility>

namespace {

std::mutex g_mutex;
std::vector<SYSTEMTIME> g_requests;

SYSTEMTIME HostUtcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // The tm fields count years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  return SYSTEMTIME{static_cast<WORD>(tm.tm_year + 1900), static_cast<WORD>(tm.tm_mon + 1),
                    static_cast<WORD>(tm.tm_wday),        static_cast<WORD>(tm.tm_mday),
                    static_cast<WORD>(tm.tm_hour),        static_cast<WORD>(tm.tm_min),
                    static_cast<WORD>(tm.tm_sec),         static_cast<WORD>(ms)};
}

}  // namespace

void GetSystemTime(SYSTEMTIME* time) {
  platform::Clock& clock = platform::CurrentClock();
  // The real clock's local time follows the host's zone; other clocks have no zone.
  *time = dynamic_cast<platform::RealClock*>(&clock) ? HostUtcNow() : clock.LocalTime();
}

BOOL SetSystemTime(const SYSTEMTIME* time) {
  std::lock_guard lock(g_mutex);
  g_requests.push_back(*time);
  return TRUE;
}

namespace platform {

std::vector<SYSTEMTIME> TakeSystemTimeRequests() {
  std::lock_guard lock(g_mutex);
  // Empties the log under the lock, so each request is returned once, in the order made.
  return std::exchange(g_requests, {});
}

}  // namespace platform
