// Removal of the current node, and Delete (least node, cursor record or a
// searched one).
#include "bti_internal.h"

namespace fixcalc::bti {

namespace {

// Makes room for one entry just below depth: entries depth + 1..top move one
// place deeper.
void openGap(FcBti& tree, int depth, int top) {
  for (int moving = top; moving > depth; --moving) entryAt(tree, moving + 1) = entryAt(tree, moving);
}

// Walks up from the entry at lossDepth, whose subtree on the entry's
// direction has lost one level. The path below stays valid down to the entry
// at top; a rotation pushes those entries one place deeper, and tracked (an
// entry depth to follow, 0 for none) moves with them.
int32_t rebalanceAfterRemoval(FcBti& tree, int lossDepth, int& top, int& tracked) {
  for (int depth = lossDepth; depth >= 1; --depth) {
    FcBtiNode* q = entryAt(tree, depth).node;
    int lost = entryAt(tree, depth).direction;
    if (!balanceInRange(q)) return inconsistency(tree, true);
    if (q->balance == 0) {
      q->balance = static_cast<int8_t>(-lost);
      return kDone;
    }
    if (q->balance == lost) {
      q->balance = 0;
      continue;
    }
    FcBtiNode* sibling = child(q, -lost);
    if (sibling == nullptr || !balanceInRange(sibling) || top >= kMaxDepth) return inconsistency(tree, true);
    bool keepsHeight = sibling->balance == 0;
    FcBtiNode* subtreeRoot;
    if (sibling->balance == lost) {
      if (child(sibling, lost) == nullptr) return inconsistency(tree, true);
      subtreeRoot = rotateDouble(tree, q, -lost);
    } else {
      subtreeRoot = rotateSingle(tree, q, -lost);
    }
    attachBelow(tree, depth - 1, subtreeRoot);
    // q went one level down on the side of the new subtree root that the
    // path takes; q's lost side (and the path in it) is unchanged.
    openGap(tree, depth, top);
    entryAt(tree, depth) = FcBtiPathEntry{subtreeRoot, static_cast<int8_t>(lost)};
    entryAt(tree, depth + 1) = FcBtiPathEntry{q, static_cast<int8_t>(lost)};
    ++top;
    if (tracked >= depth) ++tracked;
    if (keepsHeight) return kDone;
  }
  --tree.height;
  return kDone;
}

// Extends the path from the entry at depth (whose direction is set) down the
// spine on side direction of node; returns the new top depth or -1 when the
// path would overflow.
int extendAlongSpine(FcBti& tree, int depth, FcBtiNode* node, int direction) {
  while (node != nullptr) {
    if (depth == kMaxDepth) return -1;
    entryAt(tree, ++depth) = FcBtiPathEntry{node, static_cast<int8_t>(direction)};
    node = child(node, direction);
  }
  return depth;
}

// Removes the node under the cursor; the path to it is known to be sound.
int32_t removeAtCursor(FcBti& tree) {
  int xDepth = cursorDepth(tree);
  FcBtiNode* x = tree.cursor->node;

  int lossDepth;
  int top;
  int successorDepth = 0;
  FcBtiNode* successor = x->right;
  if (successor != nullptr) {
    // The successor takes x's place, x's links and x's balance.
    entryAt(tree, xDepth).direction = kRight;
    int depth = xDepth;
    while (successor->left != nullptr) {
      if (depth == kMaxDepth) return inconsistency(tree, true);
      entryAt(tree, ++depth) = FcBtiPathEntry{successor, kLeft};
      successor = successor->left;
    }
    if (depth != xDepth) {
      FcBtiNode* successorParent = entryAt(tree, depth).node;
      successorParent->left = successor->right;
      setParent(tree, successor->right, successorParent);
      successor->right = x->right;
      setParent(tree, x->right, successor);
    }
    successor->left = x->left;
    setParent(tree, x->left, successor);
    successor->balance = x->balance;
    attachBelow(tree, xDepth - 1, successor);
    entryAt(tree, xDepth).node = successor;
    lossDepth = depth;
    top = depth;
    successorDepth = xDepth;
  } else {
    // Without a right subtree x's left subtree moves up; the gap where x
    // stood is right of that subtree's greatest node.
    FcBtiNode* leftSubtree = x->left;
    attachBelow(tree, xDepth - 1, leftSubtree);
    lossDepth = xDepth - 1;
    top = extendAlongSpine(tree, xDepth - 1, leftSubtree, kRight);
    if (top < 0) return inconsistency(tree, true);
  }

  x->left = nullptr;
  x->right = nullptr;
  if (hasParentLinks(tree)) x->parent = nullptr;
  x->balance = kRemovedBalance;
  --tree.count;

  int32_t walked = rebalanceAfterRemoval(tree, lossDepth, top, successorDepth);
  if (walked < 0) return walked;
  if (successorDepth == 0) {
    setCursor(tree, top);
    return kDone;
  }
  // The gap where x stood is the one just before its successor.
  entryAt(tree, successorDepth).direction = kLeft;
  int gapDepth = extendAlongSpine(tree, successorDepth, successor->left, kRight);
  if (gapDepth < 0) return inconsistency(tree, true);
  setCursor(tree, gapDepth);
  return kDone;
}

}  // namespace

int32_t deleteCurrent(FcBti& tree) {
  int xDepth = cursorDepth(tree);
  if (xDepth == 0 || tree.cursor->direction != kOnNode) return kNothing;
  if (!pathIsConsistent(tree, xDepth)) return inconsistency(tree, true);
  return removeAtCursor(tree);
}

int32_t deleteRecord(FcBti& tree, const void* probe, FcBtiNode** out) {
  if (out != nullptr) *out = nullptr;
  FcBtiNode* target = nullptr;
  int32_t removed;
  if (probe != nullptr && cursorDepth(tree) > 0 && tree.cursor->node == probe) {
    // The stored path leads to the record: no search, but check the path.
    target = tree.cursor->node;
    tree.cursor->direction = kOnNode;
    removed = deleteCurrent(tree);
  } else {
    int32_t found = probe == nullptr ? edge(tree, kLeft, target) : descend(tree, probe, nullptr);
    if (found <= 0) return found;
    target = tree.cursor->node;
    removed = removeAtCursor(tree);  // the path was just built
  }
  if (removed > 0 && out != nullptr) *out = target;
  return removed;
}

}  // namespace fixcalc::bti
