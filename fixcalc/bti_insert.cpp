// AVL insertion at the gap the last descent ended in.
#include "bti_internal.h"

namespace fixcalc::bti {

namespace {

// Moves the entries from..to one place up (towards the root): entry i gets
// entry i + 1.
void closeGap(FcBti& tree, int from, int to) {
  for (int depth = from; depth < to; ++depth) entryAt(tree, depth) = entryAt(tree, depth + 1);
}

// Rebalances after the record at newDepth was linked in. The critical node s
// (entry sDepth) is the deepest node on the path whose balance was not zero,
// or the root; every node between it and the new node had balance 0.
void rebalanceAfterInsert(FcBti& tree, int sDepth, int newDepth) {
  for (int depth = sDepth + 1; depth < newDepth; ++depth) {
    FcBtiPathEntry& entry = entryAt(tree, depth);
    entry.node->balance = entry.direction;
  }
  FcBtiNode* s = entryAt(tree, sDepth).node;
  int heavy = entryAt(tree, sDepth).direction;
  if (s->balance == 0) {  // s is the root: the whole tree grew
    s->balance = static_cast<int8_t>(heavy);
    ++tree.height;
    return;
  }
  if (s->balance == -heavy) {
    s->balance = 0;
    return;
  }

  // The path keeps leading to the new node through the rotated nodes: one
  // entry fewer, since the rotated subtree is one level shallower.
  FcBtiNode* r = entryAt(tree, sDepth + 1).node;
  if (r->balance == heavy) {
    FcBtiNode* top = rotateSingle(tree, s, heavy);
    attachBelow(tree, sDepth - 1, top);
    entryAt(tree, sDepth) = FcBtiPathEntry{top, static_cast<int8_t>(heavy)};
    closeGap(tree, sDepth + 1, newDepth);
    setCursor(tree, newDepth - 1);
    return;
  }
  FcBtiNode* p = entryAt(tree, sDepth + 2).node;
  int8_t pBalance = p->balance;  // the side the path takes at p, 0 if p is new
  FcBtiNode* top = rotateDouble(tree, s, heavy);
  attachBelow(tree, sDepth - 1, top);
  if (sDepth + 2 == newDepth) {
    entryAt(tree, sDepth) = FcBtiPathEntry{top, kOnNode};
    setCursor(tree, sDepth);
    return;
  }
  entryAt(tree, sDepth) = FcBtiPathEntry{top, pBalance};
  // p's outer subtree went under r, its inner subtree under s.
  entryAt(tree, sDepth + 1) = pBalance == heavy ? FcBtiPathEntry{r, static_cast<int8_t>(-heavy)}
                                                : FcBtiPathEntry{s, static_cast<int8_t>(heavy)};
  closeGap(tree, sDepth + 2, newDepth);
  setCursor(tree, newDepth - 1);
}

}  // namespace

int32_t insertAtCursor(FcBti& tree, FcBtiNode* record) {
  int gapDepth = cursorDepth(tree);
  if (gapDepth == kMaxDepth) return inconsistency(tree, true);
  int sDepth = depthOf(tree, tree.critical) + 1;
  if (gapDepth > 0) {
    if (sDepth < 1 || sDepth > gapDepth || !balanceInRange(entryAt(tree, sDepth).node))
      return inconsistency(tree, true);
  }

  record->left = nullptr;
  record->right = nullptr;
  record->balance = 0;
  attachBelow(tree, gapDepth, record);
  int newDepth = gapDepth + 1;
  entryAt(tree, newDepth) = FcBtiPathEntry{record, kOnNode};
  setCursor(tree, newDepth);
  ++tree.count;
  if (gapDepth == 0) {
    tree.height = 1;
    return kDone;
  }
  rebalanceAfterInsert(tree, sDepth, newDepth);
  return kDone;
}

}  // namespace fixcalc::bti
