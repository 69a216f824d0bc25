// Internals of the AVL tree with cursor (FcBti).
//
// The path lives in the caller's root record: entry 0 is the sentinel (always
// {null, +1}, so that the root behaves as the sentinel's right child) and
// entries 1..47 are tree->path[0..46]. The code addresses entries by depth
// and never does pointer arithmetic between the sentinel and the path array.
#ifndef FIXCALC_BTI_INTERNAL_H
#define FIXCALC_BTI_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "fixcalc.h"

namespace fixcalc::bti {

inline constexpr int32_t kDone = 1;
inline constexpr int32_t kNothing = 0;
inline constexpr int32_t kHintViolated = -1;
inline constexpr int32_t kBadArgument = -2;
inline constexpr int32_t kInconsistent = -128;

inline constexpr int kMaxDepth = FC_BTI_PATH_LENGTH;
inline constexpr int8_t kLeft = -1;
inline constexpr int8_t kOnNode = 0;
inline constexpr int8_t kRight = 1;
// Balance byte written into a record when it leaves its tree.
inline constexpr int8_t kRemovedBalance = 2;

static_assert(offsetof(FcBti, path) == offsetof(FcBti, sentinel) + sizeof(FcBtiPathEntry),
              "the path must directly follow the sentinel");
static_assert(offsetof(FcBtiNode, balance) == offsetof(FcBtiShortNode, balance),
              "short and long node headers must share their first fields");

inline FcBtiPathEntry& entryAt(FcBti& tree, int depth) { return depth == 0 ? tree.sentinel : tree.path[depth - 1]; }

// Depth of an entry pointer that passed isValidTree (or was set by this code).
inline int depthOf(const FcBti& tree, const FcBtiPathEntry* entry) {
  auto offset = reinterpret_cast<uintptr_t>(entry) - reinterpret_cast<uintptr_t>(&tree.sentinel);
  return static_cast<int>(offset / sizeof(FcBtiPathEntry));
}

inline int cursorDepth(const FcBti& tree) { return depthOf(tree, tree.cursor); }
inline void setCursor(FcBti& tree, int depth) { tree.cursor = &entryAt(tree, depth); }
inline void resetCursor(FcBti& tree) { tree.cursor = &tree.sentinel; }

inline bool hasParentLinks(const FcBti& tree) { return tree.parentLinks != 0; }
inline bool isSide(int direction) { return direction == kLeft || direction == kRight; }
inline bool balanceInRange(const FcBtiNode* node) { return node->balance >= -1 && node->balance <= 1; }

inline FcBtiNode*& child(FcBtiNode* node, int direction) { return direction < 0 ? node->left : node->right; }

// The link that holds the node of entry depth + 1: the root for the sentinel,
// else the child of entry depth's node on its direction (which must be a side).
inline FcBtiNode*& linkBelow(FcBti& tree, int depth) {
  return depth == 0 ? tree.root : child(entryAt(tree, depth).node, entryAt(tree, depth).direction);
}

// Node of the entry at depth, null for the sentinel.
inline FcBtiNode* nodeAt(FcBti& tree, int depth) { return depth == 0 ? nullptr : tree.path[depth - 1].node; }

inline void setParent(const FcBti& tree, FcBtiNode* node, FcBtiNode* parent) {
  if (node != nullptr && hasParentLinks(tree)) node->parent = parent;
}

// The checks every operation makes on the root record before anything else.
bool isValidTree(const FcBti* tree);
// Counts an inconsistency (process-wide), optionally resets the cursor, and
// returns kInconsistent.
int32_t inconsistency(FcBti& tree, bool resetCursorToSentinel);
int64_t inconsistencyCount();

// A copy of the path up to the cursor, so that failed look-ups change nothing.
struct SavedPath {
  int depth;
  FcBtiPathEntry* critical;
  FcBtiPathEntry entries[kMaxDepth];
};
void savePath(FcBti& tree, SavedPath& saved);
void restorePath(FcBti& tree, const SavedPath& saved);
// True when every entry above depth leads to the node of the next entry.
bool pathIsConsistent(FcBti& tree, int depth);

void initTree(FcBti& tree, FcCompare compare, uintptr_t context, bool isShort);
int32_t nodeCount(FcBti& tree);
int32_t setShort(FcBti& tree, bool isShort);

// Descent with compare from the root; stops on an equal node (1), at a null
// child (0, the top entry holds the missing child's side) or, when stopAt is
// not null, on that very node without comparing it. Sets the cursor and the
// critical entry.
int32_t descend(FcBti& tree, const void* probe, const FcBtiNode* stopAt);
int32_t findForce(FcBti& tree, void* record, int32_t hint, FcBtiNode** out, bool insert);
// Links record at the gap under the cursor and rebalances; cursor on record.
int32_t insertAtCursor(FcBti& tree, FcBtiNode* record);

int32_t edge(FcBti& tree, int direction, FcBtiNode*& out);
int32_t bound(FcBti& tree, const void* probe, bool inclusive, int direction, FcBtiNode*& out);
int32_t step(FcBti& tree, int direction, FcBtiNode*& out);
int32_t current(FcBti& tree, FcBtiNode*& out);
int32_t makeCurrent(FcBti& tree, FcBtiNode* node);
int32_t move(FcBti& tree, FcBtiNode* oldRecord, FcBtiNode* newRecord, bool compareWithNew);

// Rotations of a subtree whose root s is two levels deeper on side heavy;
// single: s's heavy child takes its place, double: that child's inner child.
// Balances and the parent links inside the subtree are set; the caller hooks
// the returned subtree root into s's old place.
FcBtiNode* rotateSingle(const FcBti& tree, FcBtiNode* s, int heavy);
FcBtiNode* rotateDouble(const FcBti& tree, FcBtiNode* s, int heavy);
// Hooks subtreeRoot in below the entry at depth (the root for the sentinel).
void attachBelow(FcBti& tree, int depth, FcBtiNode* subtreeRoot);

int32_t deleteCurrent(FcBti& tree);
int32_t deleteRecord(FcBti& tree, const void* probe, FcBtiNode** out);

int32_t verifyBalance(FcBti& tree);
int32_t verifySort(FcBti& tree);
int32_t verifyPath(FcBti& tree, const void* probe, int tieDirection);
int32_t dump(FcBti& tree, FcBtiVisit visit, FcBtiFinish finish, uintptr_t context);

}  // namespace fixcalc::bti

#endif  // FIXCALC_BTI_INTERNAL_H
