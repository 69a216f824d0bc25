// Placeholder bodies; replaced by the real implementation.
#include "quadix.h"

extern "C" {
uint32_t QuadixCurveEncode(uint32_t /*gridX*/, uint32_t /*gridY*/, int32_t /*level*/) { return 0; }
void QuadixCurveDecode(uint32_t /*code*/, uint32_t* /*gridX*/, uint32_t* /*gridY*/) {}
int32_t QuadixF1(QuadKey /*key*/) { return 0; }
QuadKey QuadixF4(const BinPoint* /*point*/, int32_t /*level*/) { return 0; }
int32_t QuadixF3(QuadKey /*key*/, BinRect* /*out*/) { return 0; }
int32_t QuadixF2(QuadKey /*key*/, QuadKey* /*first*/, QuadKey* /*last*/) { return 0; }
int32_t QuadixF6(QuadKey /*key*/, int32_t /*targetLevel*/, KeyRange* /*out*/) { return 0; }
int32_t QuadixF5(QuadKey /*a*/, QuadKey /*b*/) { return 0; }
QuadKey QuadixF16(const BinRect* /*rect*/, int32_t /*minLevel*/) { return 0; }
int32_t QuadixOverlap(QuadKey /*key*/, int32_t /*level*/, QuadKey* /*out*/, int32_t /*capacity*/) { return 0; }
int32_t QuadixSameKeys(const BinPoint* /*a*/, const BinPoint* /*b*/, int32_t /*level*/) { return 0; }
uint32_t QuadixSameKeyLevels(const BinPoint* /*a*/, const BinPoint* /*b*/) { return 0; }
int32_t QuadixF10(const KeyRange* /*list*/, int32_t /*count*/) { return 0; }
int32_t QuadixF11(KeyRange* /*list*/, int32_t /*count*/) { return 0; }
int32_t QuadixF12(KeyRange* /*list*/, int32_t /*count*/) { return 0; }
int32_t QuadixF13(KeyRange* /*out*/, int32_t /*capacity*/, const KeyRange* /*a*/, int32_t /*countA*/, const KeyRange* /*b*/, int32_t /*countB*/) { return 0; }
int32_t QuadixF14(KeyRange* /*out*/, int32_t /*capacity*/, const KeyRange* /*a*/, int32_t /*countA*/, const KeyRange* /*b*/, int32_t /*countB*/) { return 0; }
int32_t QuadixF15(KeyRange* /*out*/, int32_t /*capacity*/, const KeyRange* /*a*/, int32_t /*countA*/, const KeyRange* /*b*/, int32_t /*countB*/) { return 0; }
int32_t QuadixF8(const KeyRange* /*list*/, int32_t /*count*/, uint8_t* /*buffer*/, int32_t /*length*/) { return 0; }
int32_t QuadixF9(KeyRange* /*out*/, int32_t /*capacity*/, const uint8_t* /*buffer*/, int32_t /*length*/) { return 0; }
int32_t QuadixF17(QuadixGapSet* /*set*/, KeyRange* /*output*/, int32_t /*n*/) { return 0; }
int32_t QuadixF18(QuadixGapSet* /*set*/, const KeyRange* /*ranges*/, int32_t /*count*/) { return 0; }
int32_t QuadixF19(QuadixGapSet* /*set*/) { return 0; }
}
