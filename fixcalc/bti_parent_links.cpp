// Switching a tree between short nodes and nodes with parent links.
#include "bti_internal.h"

namespace fixcalc::bti {

namespace {

// Pre-order walk over pending subtrees: each level leaves at most one
// pending sibling, so a tree the path can describe never fills the stack.
constexpr int kPendingCapacity = kMaxDepth + 1;

bool childrenMatchBalance(const FcBtiNode* node) {
  if (!balanceInRange(node)) return false;
  bool hasLeft = node->left != nullptr;
  bool hasRight = node->right != nullptr;
  switch (node->balance) {
    case kLeft: return hasLeft;
    case kRight: return hasRight;
    default: return hasLeft == hasRight;
  }
}

}  // namespace

int32_t setShort(FcBti& tree, bool isShort) {
  if (isShort) {
    tree.parentLinks = 0;
    return kDone;
  }
  if (hasParentLinks(tree)) return kDone;
  if (tree.root != nullptr) {
    struct Pending {
      FcBtiNode* node;
      int depth;
    };
    Pending pending[kPendingCapacity];
    int pendingCount = 0;
    tree.root->parent = nullptr;
    pending[pendingCount++] = Pending{tree.root, 1};
    while (pendingCount > 0) {
      Pending next = pending[--pendingCount];
      FcBtiNode* node = next.node;
      // Depth bounds the walk even when damaged links form a cycle.
      if (next.depth > kMaxDepth || !childrenMatchBalance(node)) return inconsistency(tree, false);
      FcBtiNode* children[] = {node->right, node->left};
      for (FcBtiNode* below : children) {
        if (below == nullptr) continue;
        if (pendingCount == kPendingCapacity) return inconsistency(tree, false);
        below->parent = node;
        pending[pendingCount++] = Pending{below, next.depth + 1};
      }
    }
  }
  tree.parentLinks = 1;
  return kDone;
}

}  // namespace fixcalc::bti
