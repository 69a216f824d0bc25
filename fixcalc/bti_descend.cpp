// Descent from the root: the search that FindForce, the bound look-ups,
// MakeCurrent and Move share, and FindForce itself.
#include "bti_internal.h"

namespace fixcalc::bti {

int32_t descend(FcBti& tree, const void* probe, const FcBtiNode* stopAt) {
  FcBtiPathEntry* critical = &tree.sentinel;
  tree.critical = critical;
  FcBtiNode* node = tree.root;
  if (node == nullptr) {
    resetCursor(tree);
    return kNothing;
  }
  for (int depth = 1;; ++depth) {
    // A balanced tree this deep cannot exist; a cycle or a damaged subtree can.
    if (depth > kMaxDepth) return inconsistency(tree, true);
    // Half the balances are not zero: a select instead of a branch keeps
    // the descent free of mispredictions.
    FcBtiPathEntry* above = &entryAt(tree, depth - 1);
    critical = node->balance != 0 ? above : critical;
    FcBtiPathEntry& entry = entryAt(tree, depth);
    entry.node = node;
    int32_t order = node == stopAt ? 0 : tree.compare(probe, node, tree.context);
    if (order == 0) {
      entry.direction = kOnNode;
      tree.cursor = &entry;
      tree.critical = critical;
      return kDone;
    }
    entry.direction = order < 0 ? kLeft : kRight;
    FcBtiNode* next = child(node, entry.direction);
    if (next == nullptr) {
      tree.cursor = &entry;
      tree.critical = critical;
      return kNothing;
    }
    node = next;
  }
}

namespace {

// Descent along the left (direction -1) or right (+1) edge for a hinted
// record: only the extreme node is compared. The path is written only once
// the hint holds, so that a violated hint changes nothing.
int32_t descendEdgeWithHint(FcBti& tree, const void* record, int direction) {
  FcBtiNode* extreme = tree.root;
  if (extreme == nullptr) {
    tree.critical = &tree.sentinel;
    resetCursor(tree);
    return kNothing;
  }
  int depth = 1;
  while (child(extreme, direction) != nullptr) {
    if (++depth > kMaxDepth) return inconsistency(tree, true);
    extreme = child(extreme, direction);
  }
  int32_t order = tree.compare(record, extreme, tree.context);
  bool beyond = direction > 0 ? order > 0 : order < 0;
  if (!beyond) return kHintViolated;

  tree.critical = &tree.sentinel;
  FcBtiNode* node = tree.root;
  for (int level = 1; level <= depth; ++level) {
    if (node->balance != 0) tree.critical = &entryAt(tree, level - 1);
    entryAt(tree, level) = FcBtiPathEntry{node, static_cast<int8_t>(direction)};
    node = child(node, direction);
  }
  setCursor(tree, depth);
  return kNothing;
}

}  // namespace

int32_t findForce(FcBti& tree, void* record, int32_t hint, FcBtiNode** out, bool insert) {
  if (out != nullptr) *out = nullptr;
  int32_t found =
      hint == 0 ? descend(tree, record, nullptr) : descendEdgeWithHint(tree, record, hint > 0 ? kRight : kLeft);
  if (found < 0) return found;
  if (found == kDone) {
    if (out != nullptr) *out = tree.cursor->node;
    return kDone;
  }
  if (!insert) return kNothing;
  auto* node = static_cast<FcBtiNode*>(record);
  int32_t linked = insertAtCursor(tree, node);
  if (linked < 0) return linked;
  if (out != nullptr) *out = node;
  return kNothing;
}

}  // namespace fixcalc::bti
