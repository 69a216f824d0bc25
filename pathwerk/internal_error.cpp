#include "internal_error.h"

#include <atomic>

#include "pathwerk.h"

namespace pathwerk {

namespace {

std::atomic<uint32_t> errorCount{0};
// Two words, each written whole: concurrent errors may pair the file of one
// with the line of another, which only blurs a debugging aid.
std::atomic<const char*> lastFile{nullptr};
std::atomic<uint32_t> lastLine{0};

}  // namespace

int32_t internalError(const char* file, uint32_t line) {
  lastFile.store(file, std::memory_order_relaxed);
  lastLine.store(line, std::memory_order_relaxed);
  errorCount.fetch_add(1, std::memory_order_relaxed);
  return PATHWERK_ERR_INTERNAL;
}

uint32_t internalErrorCount() { return errorCount.load(std::memory_order_relaxed); }

InternalErrorSite lastInternalError() {
  return InternalErrorSite{lastFile.load(std::memory_order_relaxed), lastLine.load(std::memory_order_relaxed)};
}

}  // namespace pathwerk
