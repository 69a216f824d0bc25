// The free tree: an AVL tree with parent links whose nodes are the headers
// of the free blocks themselves, linked by refs and ordered by (size, ref),
// so that the least node of at least a given size is the best fit.
#include <algorithm>

#include "arena.h"

namespace geodex {

bool Arena::treeLess(ArenaRef a, ArenaRef b) const {
  std::uint32_t sizeA = header(a).size;
  std::uint32_t sizeB = header(b).size;
  return sizeA != sizeB ? sizeA < sizeB : a < b;
}

void Arena::treeReplaceChild(ArenaRef parent, ArenaRef oldChild, ArenaRef newChild) {
  if (parent == 0) {
    freeRoot_ = newChild;
    return;
  }
  FreeLinks& links = header(parent).slot.links;
  (links.left == oldChild ? links.left : links.right) = newChild;
}

// Rotations keep the balances exact for any starting balances, which both
// insertion and removal need.
ArenaRef Arena::treeRotateLeft(ArenaRef node) {
  FreeLinks& x = header(node).slot.links;
  ArenaRef pivot = x.right;
  FreeLinks& y = header(pivot).slot.links;
  x.right = y.left;
  if (y.left != 0) header(y.left).slot.links.parent = node;
  y.parent = x.parent;
  treeReplaceChild(x.parent, node, pivot);
  y.left = node;
  x.parent = pivot;
  x.balance = x.balance - 1 - std::max(0, y.balance);
  y.balance = y.balance - 1 + std::min(0, x.balance);
  return pivot;
}

ArenaRef Arena::treeRotateRight(ArenaRef node) {
  FreeLinks& x = header(node).slot.links;
  ArenaRef pivot = x.left;
  FreeLinks& y = header(pivot).slot.links;
  x.left = y.right;
  if (y.right != 0) header(y.right).slot.links.parent = node;
  y.parent = x.parent;
  treeReplaceChild(x.parent, node, pivot);
  y.right = node;
  x.parent = pivot;
  x.balance = x.balance + 1 - std::min(0, y.balance);
  y.balance = y.balance + 1 + std::max(0, x.balance);
  return pivot;
}

// Restores a node whose balance reached +-2; returns the subtree's new root.
ArenaRef Arena::treeRebalance(ArenaRef node) {
  FreeLinks& links = header(node).slot.links;
  if (links.balance > 1) {
    if (header(links.right).slot.links.balance < 0) treeRotateRight(links.right);
    return treeRotateLeft(node);
  }
  if (header(links.left).slot.links.balance > 0) treeRotateLeft(links.left);
  return treeRotateRight(node);
}

void Arena::treeInsert(ArenaRef node) {
  FreeLinks& links = header(node).slot.links;
  links = FreeLinks{};
  ArenaRef parent = 0;
  for (ArenaRef at = freeRoot_; at != 0;) {
    parent = at;
    const FreeLinks& here = header(at).slot.links;
    at = treeLess(node, at) ? here.left : here.right;
  }
  links.parent = parent;
  if (parent == 0) {
    freeRoot_ = node;
    return;
  }
  FreeLinks& above = header(parent).slot.links;
  (treeLess(node, parent) ? above.left : above.right) = node;

  // Climb while the subtree grew; one rotation ends an insertion.
  for (ArenaRef child = node; parent != 0;) {
    FreeLinks& p = header(parent).slot.links;
    p.balance += p.left == child ? -1 : 1;
    if (p.balance == 0) return;
    if (p.balance == 1 || p.balance == -1) {
      child = parent;
      parent = p.parent;
      continue;
    }
    treeRebalance(parent);
    return;
  }
}

void Arena::treeRemove(ArenaRef node) {
  FreeLinks& z = header(node).slot.links;
  ArenaRef climbFrom;  // the lowest node whose subtree lost height
  int side;            // which of its sides lost it: -1 left, +1 right

  if (z.left == 0 || z.right == 0) {
    ArenaRef child = z.left != 0 ? z.left : z.right;
    climbFrom = z.parent;
    side = climbFrom != 0 && header(climbFrom).slot.links.left == node ? -1 : 1;
    treeReplaceChild(z.parent, node, child);
    if (child != 0) header(child).slot.links.parent = z.parent;
  } else {
    // The successor takes the node's place, links and balance.
    ArenaRef successor = z.right;
    while (header(successor).slot.links.left != 0) successor = header(successor).slot.links.left;
    FreeLinks& y = header(successor).slot.links;
    if (y.parent == node) {
      climbFrom = successor;
      side = 1;
    } else {
      climbFrom = y.parent;
      side = -1;
      header(y.parent).slot.links.left = y.right;
      if (y.right != 0) header(y.right).slot.links.parent = y.parent;
      y.right = z.right;
      header(z.right).slot.links.parent = successor;
    }
    y.left = z.left;
    header(z.left).slot.links.parent = successor;
    y.balance = z.balance;
    y.parent = z.parent;
    treeReplaceChild(z.parent, node, successor);
  }
  z = FreeLinks{};

  // Climb while the subtree shrank.
  while (climbFrom != 0) {
    FreeLinks& p = header(climbFrom).slot.links;
    p.balance -= side;
    ArenaRef top = climbFrom;
    if (p.balance == 1 || p.balance == -1) return;
    if (p.balance != 0) {
      top = treeRebalance(climbFrom);
      if (header(top).slot.links.balance != 0) return;
    }
    ArenaRef parent = header(top).slot.links.parent;
    if (parent != 0) side = header(parent).slot.links.left == top ? -1 : 1;
    climbFrom = parent;
  }
}

ArenaRef Arena::treeLeastWithSize(std::uint32_t size) const {
  ArenaRef best = 0;
  for (ArenaRef at = freeRoot_; at != 0;) {
    const BlockHeader& h = header(at);
    if (h.size >= size) {
      best = at;
      at = h.slot.links.left;
    } else {
      at = h.slot.links.right;
    }
  }
  return best;
}

ArenaRef Arena::treeSuccessor(ArenaRef node) const {
  const FreeLinks* links = &header(node).slot.links;
  if (links->right != 0) {
    node = links->right;
    while (header(node).slot.links.left != 0) node = header(node).slot.links.left;
    return node;
  }
  for (ArenaRef parent = links->parent; parent != 0; parent = header(parent).slot.links.parent) {
    if (header(parent).slot.links.left == node) return parent;
    node = parent;
  }
  return 0;
}

// The subtree's height, or -1 when the order, a balance or a parent link is
// wrong or a node is not a free block. previous is the last node visited in
// order.
std::int32_t Arena::treeCheck(ArenaRef node, ArenaRef parent, std::uint32_t& count, ArenaRef& previous) const {
  if (node == 0) return 0;
  const BlockHeader& h = header(node);
  const FreeLinks& links = h.slot.links;
  if (h.useCount != 0 || links.parent != parent) return -1;
  std::int32_t left = treeCheck(links.left, node, count, previous);
  if (left < 0 || (previous != 0 && !treeLess(previous, node))) return -1;
  previous = node;
  ++count;
  std::int32_t right = treeCheck(links.right, node, count, previous);
  if (right < 0 || right - left != links.balance || links.balance < -1 || links.balance > 1) return -1;
  return 1 + std::max(left, right);
}

}  // namespace geodex
