// Working lists of node expansion kept on the route handle: an expansion
// reuses the memory of the one before (the gatherer's attribute scratch is
// some 28 KB) instead of allocating it anew at every settled label.
#pragma once

#include <memory>
#include <vector>

#include "conn_format.h"
#include "route_attributes.h"
#include "turn_evaluation.h"

namespace pathwerk {

// A point of some record that gathering still has to visit.
struct GatherPoint {
  RecordRef ref;
  uint32_t point;
};

struct GatherLists {
  std::vector<GatherPoint> points;
  AttributeScratch attributes;
};

struct ExpansionScratch {
  std::vector<TurnCandidate> candidates;
  GatherLists gather;
  bool candidatesLent = false;
  bool gatherLent = false;
};

// The handle's scratch, made on first use (throws std::bad_alloc).
ExpansionScratch& expansionScratchOf(RouteContext* ctx);

// The handle's item while no one else holds it, otherwise one of the
// borrower's own, so that a nested or repeated use never shares a list.
template <typename T>
class Borrowed {
 public:
  Borrowed(T* kept, bool* lent) : lent_(*lent ? nullptr : lent) {
    if (lent_) {
      *lent_ = true;
      item_ = kept;
    } else {
      own_ = std::make_unique<T>();
      item_ = own_.get();
    }
  }
  ~Borrowed() {
    if (lent_) *lent_ = false;
  }
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;

  T& operator*() const { return *item_; }
  T* operator->() const { return item_; }

 private:
  bool* lent_;
  std::unique_ptr<T> own_;
  T* item_ = nullptr;
};

}  // namespace pathwerk
