// Placeholder bodies; replaced by the real implementation.
#include "quadix.h"

extern "C" {
int32_t QuadixF21(uint32_t /*levelMask*/, KeyRange* /*ranges*/, int32_t /*capacity*/, int32_t* /*runCount*/, QuadixClassifier /*classify*/, const void* /*shape*/) { return 0; }
int32_t QuadixF26(const BinRect* /*rect*/, uint32_t /*levelMask*/, KeyRange* /*ranges*/, int32_t /*capacity*/, int32_t* /*runCount*/) { return 0; }
int32_t QuadixF20(const BinPoint* /*point*/, int32_t /*level*/, QuadKey* /*keys*/) { return 0; }
int32_t QuadixF7(const BinPoint* /*points*/, int32_t /*count*/, uint32_t /*levelMask*/, KeyRange* /*ranges*/, int32_t /*capacity*/, int32_t* /*runCount*/) { return 0; }
int32_t QuadixF25(const BinRect* /*segment*/, int32_t /*level*/, QuadKey* /*keys*/, int32_t /*capacity*/) { return 0; }
int32_t QuadixF22(double /*longitude*/, double /*latitude*/, double /*cosineFactor*/, double /*innerRadius*/, double /*outerRadius*/, uint32_t /*levelMask*/, KeyRange* /*ranges*/, int32_t /*capacity*/, int32_t* /*runCount*/) { return 0; }
int32_t QuadixF23(const KeyRange* /*list*/, int32_t /*count*/, int32_t /*bufferDistance*/, uint32_t /*levelMask*/, KeyRange* /*ranges*/, int32_t /*capacity*/, void* /*work*/, int32_t /*workBytes*/) { return 0; }
int32_t QuadixF27(const BinPoint* /*points*/, int32_t /*count*/, int32_t /*width*/, uint32_t /*levelMask*/, KeyRange* /*ranges*/, int32_t /*capacity*/, int32_t* /*runCount*/) { return 0; }
}
