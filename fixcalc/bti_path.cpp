// The stored path: copies around look-ups that may fail, and its check.
#include "bti_internal.h"

namespace fixcalc::bti {

// Entries below the cursor are stale and are not copied; a cursor on the sentinel copies none.
void savePath(FcBti& tree, SavedPath& saved) {
  saved.depth = cursorDepth(tree);
  saved.critical = tree.critical;
  for (int depth = 1; depth <= saved.depth; ++depth) saved.entries[depth - 1] = entryAt(tree, depth);
}

// Restores entries, not links, so the tree must not have been relinked since savePath.
void restorePath(FcBti& tree, const SavedPath& saved) {
  for (int depth = 1; depth <= saved.depth; ++depth) entryAt(tree, depth) = saved.entries[depth - 1];
  setCursor(tree, saved.depth);
  tree.critical = saved.critical;
}

bool pathIsConsistent(FcBti& tree, int depth) {
  for (int above = 0; above < depth; ++above) {
    // Tested before linkBelow, because child would take direction 0 for the right side.
    if (!isSide(entryAt(tree, above).direction)) return false;
    FcBtiNode* node = entryAt(tree, above + 1).node;
    if (node == nullptr || linkBelow(tree, above) != node) return false;
  }
  return true;
}

}  // namespace fixcalc::bti
