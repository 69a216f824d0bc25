// C exports of the tree: argument checks, then the internals.
#include "bti_internal.h"

namespace bti = fixcalc::bti;

extern "C" {

// The sentinel and cursor tests in isValidTree hold once initTree has set those fields, so this
// call must come before the other exports. A repeated call drops the root without touching the
// records still linked.
FIXCALC_API int32_t FcBtiInit(FcBti* tree, FcCompare compare, uintptr_t context, int32_t isShort) {
  if (tree == nullptr || compare == nullptr) return bti::kBadArgument;
  bti::initTree(*tree, compare, context, isShort != 0);
  return bti::kDone;
}

// A hint of 0 searches from the root; a positive or negative one claims that record lies beyond
// the greatest or least node, and gives -1 if it does not. With insert set, 0 means record itself
// was linked, so it must start with a node header and stay allocated; 1 means an equal node was
// found and nothing was linked.
FIXCALC_API int32_t FcBtiFindForce(FcBti* tree, void* record, int32_t hint, FcBtiNode** out, int32_t insert) {
  if (!bti::isValidTree(tree) || record == nullptr) return bti::kBadArgument;
  return bti::findForce(*tree, record, hint, out, insert != 0);
}

FIXCALC_API int32_t FcBtiLeast(FcBti* tree, FcBtiNode** out) {
  if (!bti::isValidTree(tree) || out == nullptr) return bti::kBadArgument;
  return bti::edge(*tree, bti::kLeft, *out);
}

FIXCALC_API int32_t FcBtiGreatest(FcBti* tree, FcBtiNode** out) {
  if (!bti::isValidTree(tree) || out == nullptr) return bti::kBadArgument;
  return bti::edge(*tree, bti::kRight, *out);
}

// With records 10, 20 and 30 and a probe of 20, the inclusive flag lets 20 itself be the answer;
// FcBtiLeastGt passes false and so gets 30.
FIXCALC_API int32_t FcBtiLeastGe(FcBti* tree, const void* probe, FcBtiNode** out) {
  if (!bti::isValidTree(tree) || probe == nullptr || out == nullptr) return bti::kBadArgument;
  return bti::bound(*tree, probe, true, bti::kRight, *out);
}

FIXCALC_API int32_t FcBtiLeastGt(FcBti* tree, const void* probe, FcBtiNode** out) {
  if (!bti::isValidTree(tree) || probe == nullptr || out == nullptr) return bti::kBadArgument;
  return bti::bound(*tree, probe, false, bti::kRight, *out);
}

FIXCALC_API int32_t FcBtiGreatestLe(FcBti* tree, const void* probe, FcBtiNode** out) {
  if (!bti::isValidTree(tree) || probe == nullptr || out == nullptr) return bti::kBadArgument;
  return bti::bound(*tree, probe, true, bti::kLeft, *out);
}

FIXCALC_API int32_t FcBtiGreatestLt(FcBti* tree, const void* probe, FcBtiNode** out) {
  if (!bti::isValidTree(tree) || probe == nullptr || out == nullptr) return bti::kBadArgument;
  return bti::bound(*tree, probe, false, bti::kLeft, *out);
}

FIXCALC_API int32_t FcBtiNext(FcBti* tree, FcBtiNode** out) {
  if (!bti::isValidTree(tree) || out == nullptr) return bti::kBadArgument;
  return bti::step(*tree, bti::kRight, *out);
}

FIXCALC_API int32_t FcBtiPrevious(FcBti* tree, FcBtiNode** out) {
  if (!bti::isValidTree(tree) || out == nullptr) return bti::kBadArgument;
  return bti::step(*tree, bti::kLeft, *out);
}

FIXCALC_API int32_t FcBtiCurrent(FcBti* tree, FcBtiNode** out) {
  if (!bti::isValidTree(tree) || out == nullptr) return bti::kBadArgument;
  return bti::current(*tree, *out);
}

FIXCALC_API int32_t FcBtiMakeCurrent(FcBti* tree, FcBtiNode* node) {
  if (!bti::isValidTree(tree) || node == nullptr) return bti::kBadArgument;
  return bti::makeCurrent(*tree, node);
}

// Returns 0 when the cursor is on the sentinel or in a gap. A removal leaves it in the gap where
// the node stood, so a second call in a row removes nothing.
FIXCALC_API int32_t FcBtiDeleteCurrent(FcBti* tree) {
  if (!bti::isValidTree(tree)) return bti::kBadArgument;
  return bti::deleteCurrent(*tree);
}

// A null probe removes the least node. A probe that is the cursor's own record skips the search;
// any other removes the node that compares equal.
FIXCALC_API int32_t FcBtiDelete(FcBti* tree, const void* probe, FcBtiNode** out) {
  if (!bti::isValidTree(tree)) return bti::kBadArgument;
  return bti::deleteRecord(*tree, probe, out);
}

FIXCALC_API int32_t FcBtiMove(FcBti* tree, FcBtiNode* oldRecord, FcBtiNode* newRecord, int32_t compareWithNew) {
  if (!bti::isValidTree(tree)) return bti::kBadArgument;
  if (oldRecord == nullptr && newRecord == nullptr) return bti::kDone;
  if (oldRecord == nullptr || newRecord == nullptr) return bti::kBadArgument;
  return bti::move(*tree, oldRecord, newRecord, compareWithNew != 0);
}

FIXCALC_API int32_t FcBtiNNodes(FcBti* tree) {
  if (!bti::isValidTree(tree)) return bti::kBadArgument;
  return bti::nodeCount(*tree);
}

// Turning parent links on writes a parent into the nodes, so every record needs room for that
// field. If the walk fails, the tree stays short.
FIXCALC_API int32_t FcBtiSetShort(FcBti* tree, int32_t isShort) {
  if (!bti::isValidTree(tree)) return bti::kBadArgument;
  return bti::setShort(*tree, isShort != 0);
}

FIXCALC_API int32_t FcBtiVerifyBalance(FcBti* tree) {
  if (!bti::isValidTree(tree)) return bti::kBadArgument;
  return bti::verifyBalance(*tree);
}

FIXCALC_API int32_t FcBtiVerifySort(FcBti* tree) {
  if (!bti::isValidTree(tree)) return bti::kBadArgument;
  return bti::verifySort(*tree);
}

FIXCALC_API int32_t FcBtiVerifyPath(FcBti* tree, const void* probe, int32_t tieDirection) {
  if (!bti::isValidTree(tree) || tieDirection < -1 || tieDirection > 1) return bti::kBadArgument;
  return bti::verifyPath(*tree, probe, tieDirection);
}

// A root with only a left child gives visit at depth 1, finish at 2, visit at 0, finish at 1; an
// empty tree calls neither.
FIXCALC_API int32_t FcBtiDump(FcBti* tree, FcBtiVisit visit, FcBtiFinish finish, uintptr_t context) {
  if (!bti::isValidTree(tree) || visit == nullptr || finish == nullptr) return bti::kBadArgument;
  return bti::dump(*tree, visit, finish, context);
}

}  // extern "C"
