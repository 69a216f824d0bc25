// Root record of the tree: set-up, argument checks, the inconsistency counter
// and the node count.
#include <atomic>

#include "bti_internal.h"

namespace fixcalc::bti {

namespace {
// Trees belong to one thread each, but different threads may own trees.
std::atomic<int64_t> inconsistenciesSeen{0};
}  // namespace

bool isValidTree(const FcBti* tree) {
  if (tree == nullptr || tree->compare == nullptr) return false;
  if (tree->sentinel.node != nullptr || tree->sentinel.direction != kRight) return false;
  // The cursor must address one of the 48 entries exactly.
  auto base = reinterpret_cast<uintptr_t>(&tree->sentinel);
  auto cursor = reinterpret_cast<uintptr_t>(tree->cursor);
  if (cursor < base) return false;
  uintptr_t offset = cursor - base;
  return offset % sizeof(FcBtiPathEntry) == 0 && offset / sizeof(FcBtiPathEntry) <= kMaxDepth;
}

int32_t inconsistency(FcBti& tree, bool resetCursorToSentinel) {
  inconsistenciesSeen.fetch_add(1, std::memory_order_relaxed);
  if (resetCursorToSentinel) resetCursor(tree);
  return kInconsistent;
}

int64_t inconsistencyCount() { return inconsistenciesSeen.load(std::memory_order_relaxed); }

void initTree(FcBti& tree, FcCompare compare, uintptr_t context, bool isShort) {
  tree.compare = compare;
  tree.root = nullptr;
  tree.context = context;
  tree.count = 0;
  tree.height = 0;
  tree.parentLinks = isShort ? 0 : 1;
  tree.sentinel.node = nullptr;
  tree.sentinel.direction = kRight;
  tree.cursor = &tree.sentinel;
  tree.critical = &tree.sentinel;
}

int32_t nodeCount(FcBti& tree) {
  if (tree.count < 0) return inconsistency(tree, false);
  return tree.count;
}

}  // namespace fixcalc::bti
