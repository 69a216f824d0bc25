// Consistency probes: balances and heights, order and parent links, and the
// stored path against a fresh descent. Recursion and walks stop at the
// path's depth, which no usable tree exceeds, so that a damaged (even
// cyclic) tree gives a failure rather than a crash.
#include <algorithm>

#include "bti_internal.h"

namespace fixcalc::bti {

namespace {

constexpr int kBroken = -1;

int checkedHeight(const FcBti& tree, FcBtiNode* node, FcBtiNode* parent, int depth) {
  if (node == nullptr) return 0;
  if (depth > kMaxDepth || !balanceInRange(node)) return kBroken;
  if (hasParentLinks(tree) && node->parent != parent) return kBroken;
  int leftHeight = checkedHeight(tree, node->left, node, depth + 1);
  if (leftHeight == kBroken) return kBroken;
  int rightHeight = checkedHeight(tree, node->right, node, depth + 1);
  if (rightHeight == kBroken || rightHeight - leftHeight != node->balance) return kBroken;
  return std::max(leftHeight, rightHeight) + 1;
}

}  // namespace

int32_t verifyBalance(FcBti& tree) { return checkedHeight(tree, tree.root, nullptr, 1); }

int32_t verifySort(FcBti& tree) {
  if (tree.root == nullptr) return 1;
  bool links = hasParentLinks(tree);
  if (links && tree.root->parent != nullptr) return 0;
  // In-order walk with an explicit stack of the nodes whose right part is
  // still to come.
  FcBtiNode* pending[kMaxDepth];
  int pendingCount = 0;
  FcBtiNode* previous = nullptr;
  FcBtiNode* node = tree.root;
  while (node != nullptr || pendingCount > 0) {
    while (node != nullptr) {
      if (pendingCount == kMaxDepth) return 0;
      if (links && node->left != nullptr && node->left->parent != node) return 0;
      if (links && node->right != nullptr && node->right->parent != node) return 0;
      pending[pendingCount++] = node;
      node = node->left;
    }
    node = pending[--pendingCount];
    if (previous != nullptr && tree.compare(previous, node, tree.context) >= 0) return 0;
    previous = node;
    node = node->right;
  }
  return 1;
}

int32_t verifyPath(FcBti& tree, const void* probe, int tieDirection) {
  int top = cursorDepth(tree);
  if (probe == nullptr || tree.root == nullptr) return top == 0 ? 1 : 0;
  FcBtiNode* node = tree.root;
  for (int depth = 1; depth <= top; ++depth) {
    const FcBtiPathEntry& entry = entryAt(tree, depth);
    int32_t order = tree.compare(probe, node, tree.context);
    int direction = order < 0 ? kLeft : order > 0 ? kRight : tieDirection;
    if (entry.node != node || entry.direction != direction) return 0;
    if (direction == kOnNode) return depth == top ? 1 : 0;
    node = child(node, direction);
    if (node == nullptr) return depth == top ? 1 : 0;
  }
  return 0;
}

}  // namespace fixcalc::bti
