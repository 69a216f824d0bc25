// Placeholder bodies; replaced by the real implementation.
#include "fixcalc.h"

extern "C" {
int32_t FcBtiInit(FcBti* /*tree*/, FcCompare /*compare*/, uintptr_t /*context*/, int32_t /*isShort*/) { return 0; }
int32_t FcBtiFindForce(FcBti* /*tree*/, void* /*record*/, int32_t /*hint*/, FcBtiNode** /*out*/, int32_t /*insert*/) { return 0; }
int32_t FcBtiLeast(FcBti* /*tree*/, FcBtiNode** /*out*/) { return 0; }
int32_t FcBtiGreatest(FcBti* /*tree*/, FcBtiNode** /*out*/) { return 0; }
int32_t FcBtiLeastGe(FcBti* /*tree*/, const void* /*probe*/, FcBtiNode** /*out*/) { return 0; }
int32_t FcBtiLeastGt(FcBti* /*tree*/, const void* /*probe*/, FcBtiNode** /*out*/) { return 0; }
int32_t FcBtiGreatestLe(FcBti* /*tree*/, const void* /*probe*/, FcBtiNode** /*out*/) { return 0; }
int32_t FcBtiGreatestLt(FcBti* /*tree*/, const void* /*probe*/, FcBtiNode** /*out*/) { return 0; }
int32_t FcBtiNext(FcBti* /*tree*/, FcBtiNode** /*out*/) { return 0; }
int32_t FcBtiPrevious(FcBti* /*tree*/, FcBtiNode** /*out*/) { return 0; }
int32_t FcBtiCurrent(FcBti* /*tree*/, FcBtiNode** /*out*/) { return 0; }
int32_t FcBtiMakeCurrent(FcBti* /*tree*/, FcBtiNode* /*node*/) { return 0; }
int32_t FcBtiDeleteCurrent(FcBti* /*tree*/) { return 0; }
int32_t FcBtiDelete(FcBti* /*tree*/, const void* /*probe*/, FcBtiNode** /*out*/) { return 0; }
int32_t FcBtiMove(FcBti* /*tree*/, FcBtiNode* /*oldRecord*/, FcBtiNode* /*newRecord*/, int32_t /*compareWithNew*/) { return 0; }
int32_t FcBtiNNodes(FcBti* /*tree*/) { return 0; }
int32_t FcBtiSetShort(FcBti* /*tree*/, int32_t /*isShort*/) { return 0; }
int32_t FcBtiVerifyBalance(FcBti* /*tree*/) { return 0; }
int32_t FcBtiVerifySort(FcBti* /*tree*/) { return 0; }
int32_t FcBtiVerifyPath(FcBti* /*tree*/, const void* /*probe*/, int32_t /*tieDirection*/) { return 0; }
int32_t FcBtiDump(FcBti* /*tree*/, FcBtiVisit /*visit*/, FcBtiFinish /*finish*/, uintptr_t /*context*/) { return 0; }
}
