// A map record held in one of the reader's slots for the guard's lifetime.
#pragma once

#include <new>

#include "geodex.h"

namespace pathwerk {

class HeldRecordGuard {
 public:
  HeldRecordGuard(Geodexer* reader, const RecordRef& ref) {
    result_ = TgxRdrGetRecord(reader, &ref, &record_, &more_);
    if (result_ != 1) record_ = nullptr;
    // The reader keeps its exceptions in; the route engine's own handling of
    // running out of memory takes over here.
    if (result_ == GEODEX_ERR_MEMORY) throw std::bad_alloc();
  }
  HeldRecordGuard(const HeldRecordGuard&) = delete;
  HeldRecordGuard& operator=(const HeldRecordGuard&) = delete;
  ~HeldRecordGuard() {
    if (record_) TgxRdrReleaseRecord(record_);
  }
  explicit operator bool() const { return record_ != nullptr; }
  HeldRecord* get() const { return record_; }
  // The reader's answer: 1 held, 0 no such record, negative a failure (-1
  // when every slot is taken).
  int32_t result() const { return result_; }
  // Whether a further part of the record follows.
  bool morePartsFollow() const { return more_ != 0; }

 private:
  HeldRecord* record_ = nullptr;
  int32_t more_ = 0;
  int32_t result_ = 0;
};

}  // namespace pathwerk
