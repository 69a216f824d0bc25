// Cursor movement: the extreme nodes, bound look-ups, stepping between nodes
// and gaps, putting the cursor on a known node, and moving a record.
#include "bti_internal.h"

namespace fixcalc::bti {

int32_t edge(FcBti& tree, int direction, FcBtiNode*& out) {
  out = nullptr;
  FcBtiNode* node = tree.root;
  if (node == nullptr) {
    resetCursor(tree);
    return kNothing;
  }
  int depth = 0;
  for (;;) {
    if (depth == kMaxDepth) return inconsistency(tree, true);
    entryAt(tree, ++depth) = FcBtiPathEntry{node, static_cast<int8_t>(direction)};
    FcBtiNode* next = child(node, direction);
    if (next == nullptr) break;
    node = next;
  }
  entryAt(tree, depth).direction = kOnNode;
  setCursor(tree, depth);
  out = node;
  return kDone;
}

int32_t bound(FcBti& tree, const void* probe, bool inclusive, int direction, FcBtiNode*& out) {
  out = nullptr;
  int32_t found = descend(tree, probe, nullptr);
  if (found < 0) return found;
  if (found == kDone && inclusive) {
    out = tree.cursor->node;
    return kDone;
  }
  return step(tree, direction, out);
}

int32_t step(FcBti& tree, int direction, FcBtiNode*& out) {
  out = nullptr;
  int top = cursorDepth(tree);
  if (top == 0) return tree.root == nullptr ? kNothing : kBadArgument;
  FcBtiPathEntry& position = entryAt(tree, top);
  FcBtiNode* node = position.node;

  if (position.direction == -direction) {
    // The gap just before the node (in stepping order): the node is next,
    // and the gap must be a real one.
    if (child(node, -direction) != nullptr) return inconsistency(tree, true);
    position.direction = kOnNode;
    out = node;
    return kDone;
  }
  if (position.direction == kOnNode && child(node, direction) != nullptr) {
    // One step to the side, then to the far end the other way.
    position.direction = static_cast<int8_t>(direction);
    int depth = top;
    FcBtiNode* next = child(node, direction);
    while (next != nullptr) {
      if (depth == kMaxDepth) return inconsistency(tree, true);
      entryAt(tree, ++depth) = FcBtiPathEntry{next, static_cast<int8_t>(-direction)};
      node = next;
      next = child(node, -direction);
    }
    entryAt(tree, depth).direction = kOnNode;
    setCursor(tree, depth);
    out = node;
    return kDone;
  }
  if (position.direction != kOnNode && (position.direction != direction || child(node, direction) != nullptr)) {
    return inconsistency(tree, true);
  }

  // Climb while the path came from the side we step towards; the first
  // ancestor reached from the other side is next.
  for (int depth = top - 1; depth >= 1; --depth) {
    FcBtiPathEntry& ancestor = entryAt(tree, depth);
    if (!isSide(ancestor.direction) || child(ancestor.node, ancestor.direction) != entryAt(tree, depth + 1).node) {
      return inconsistency(tree, true);
    }
    if (ancestor.direction == -direction) {
      ancestor.direction = kOnNode;
      setCursor(tree, depth);
      out = ancestor.node;
      return kDone;
    }
  }
  if (tree.root != entryAt(tree, 1).node) return inconsistency(tree, true);
  // Past the end: the position stays in the gap beyond the last node.
  position.direction = static_cast<int8_t>(direction);
  return kNothing;
}

int32_t current(FcBti& tree, FcBtiNode*& out) {
  out = nullptr;
  if (cursorDepth(tree) == 0 || tree.cursor->direction != kOnNode) return kNothing;
  out = tree.cursor->node;
  return kDone;
}

namespace {

// Rebuilds the path from the parent links: climbs to the root into a local
// stack and writes the path only when the chain is sound.
int32_t makeCurrentByParents(FcBti& tree, FcBtiNode* node) {
  FcBtiPathEntry chain[kMaxDepth];
  int length = 0;
  chain[length++] = FcBtiPathEntry{node, kOnNode};
  FcBtiNode* below = node;
  while (below->parent != nullptr) {
    FcBtiNode* parent = below->parent;
    if (length == kMaxDepth || !balanceInRange(parent)) return kNothing;
    int8_t direction = parent->left == below ? kLeft : parent->right == below ? kRight : kOnNode;
    if (direction == kOnNode) return kNothing;
    chain[length++] = FcBtiPathEntry{parent, direction};
    below = parent;
  }
  if (below != tree.root) return kNothing;
  for (int depth = 1; depth <= length; ++depth) entryAt(tree, depth) = chain[length - depth];
  setCursor(tree, length);
  return kDone;
}

// Searches the node with compare; a look-up that misses leaves the previous
// path in place.
int32_t makeCurrentBySearch(FcBti& tree, FcBtiNode* node) {
  SavedPath saved;
  savePath(tree, saved);
  int32_t found = descend(tree, node, node);
  if (found < 0) return found;
  if (found == kDone && tree.cursor->node == node) return kDone;
  restorePath(tree, saved);
  return kNothing;
}

}  // namespace

int32_t makeCurrent(FcBti& tree, FcBtiNode* node) {
  if (!balanceInRange(node)) return kNothing;
  return hasParentLinks(tree) ? makeCurrentByParents(tree, node) : makeCurrentBySearch(tree, node);
}

int32_t move(FcBti& tree, FcBtiNode* oldRecord, FcBtiNode* newRecord, bool compareWithNew) {
  int depth = cursorDepth(tree);
  if (depth == 0 || tree.cursor->node != oldRecord) {
    SavedPath saved;
    savePath(tree, saved);
    const void* probe = compareWithNew ? newRecord : oldRecord;
    int32_t found = descend(tree, probe, oldRecord);
    if (found < 0) return found;
    if (found != kDone || tree.cursor->node != oldRecord) {
      restorePath(tree, saved);
      return kBadArgument;
    }
    depth = cursorDepth(tree);
  }
  if (depth > 1 && !isSide(entryAt(tree, depth - 1).direction)) return inconsistency(tree, true);
  FcBtiNode*& link = linkBelow(tree, depth - 1);
  if (link != oldRecord) return inconsistency(tree, true);
  if (newRecord == oldRecord) return kDone;

  newRecord->left = oldRecord->left;
  newRecord->right = oldRecord->right;
  newRecord->balance = oldRecord->balance;
  if (hasParentLinks(tree)) {
    newRecord->parent = oldRecord->parent;
    setParent(tree, newRecord->left, newRecord);
    setParent(tree, newRecord->right, newRecord);
  }
  link = newRecord;
  tree.cursor->node = newRecord;
  return kDone;
}

}  // namespace fixcalc::bti
