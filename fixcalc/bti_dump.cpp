// In-order walk for printing a tree.
#include "bti_internal.h"

namespace fixcalc::bti {

namespace {

struct DumpWalk {
  FcBtiVisit visit;
  FcBtiFinish finish;
  uintptr_t context;
};

// Follows one right spine from node: each node after its left subtree; the
// spine ends with finish at the depth of its missing right link.
bool dumpSpine(const DumpWalk& walk, FcBtiNode* node, int depth) {
  while (node != nullptr) {
    if (depth >= kMaxDepth) return false;
    if (node->left != nullptr && !dumpSpine(walk, node->left, depth + 1)) return false;
    walk.visit(node, depth, walk.context);
    node = node->right;
    ++depth;
  }
  walk.finish(depth, walk.context);
  return true;
}

}  // namespace

int32_t dump(FcBti& tree, FcBtiVisit visit, FcBtiFinish finish, uintptr_t context) {
  if (tree.root == nullptr) return kDone;
  DumpWalk walk{visit, finish, context};
  if (!dumpSpine(walk, tree.root, 0)) return inconsistency(tree, false);
  return kDone;
}

}  // namespace fixcalc::bti
