// Single and double rotations shared by insertion and removal.
#include "bti_internal.h"

namespace fixcalc::bti {

// For heavy = +1 with s = 10, r = 20 and inner = 15, 20 becomes the root, 10 its left child and 15
// the right child of 10, so the order is kept.
FcBtiNode* rotateSingle(const FcBti& tree, FcBtiNode* s, int heavy) {
  FcBtiNode* r = child(s, heavy);
  FcBtiNode* inner = child(r, -heavy);
  child(s, heavy) = inner;
  setParent(tree, inner, s);
  child(r, -heavy) = s;
  setParent(tree, s, r);
  if (r->balance == 0) {
    // Only after a removal: the subtree keeps its height.
    r->balance = static_cast<int8_t>(-heavy);
    // The inner subtree, as tall as r's outer one, now hangs under s, which therefore still leans
    // to heavy.
    s->balance = static_cast<int8_t>(heavy);
  } else {
    r->balance = 0;
    s->balance = 0;
  }
  return r;
}

FcBtiNode* rotateDouble(const FcBti& tree, FcBtiNode* s, int heavy) {
  FcBtiNode* r = child(s, heavy);
  FcBtiNode* p = child(r, -heavy);
  FcBtiNode* pOuter = child(p, heavy);
  FcBtiNode* pInner = child(p, -heavy);
  child(r, -heavy) = pOuter;
  setParent(tree, pOuter, r);
  child(s, heavy) = pInner;
  setParent(tree, pInner, s);
  child(p, heavy) = r;
  child(p, -heavy) = s;
  setParent(tree, r, p);
  setParent(tree, s, p);
  int8_t pBalance = p->balance;
  // If p leaned to heavy, its shorter inner subtree went to s, which now leans the other way.
  s->balance = static_cast<int8_t>(pBalance == heavy ? -heavy : 0);
  r->balance = static_cast<int8_t>(pBalance == -heavy ? heavy : 0);
  p->balance = 0;
  return p;
}

// A null subtreeRoot empties the link, as when a leaf is removed.
void attachBelow(FcBti& tree, int depth, FcBtiNode* subtreeRoot) {
  linkBelow(tree, depth) = subtreeRoot;
  setParent(tree, subtreeRoot, nodeAt(tree, depth));
}

}  // namespace fixcalc::bti
