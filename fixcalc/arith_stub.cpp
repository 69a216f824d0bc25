// Placeholder bodies; replaced by the real implementation.
#include "fixcalc.h"

extern "C" {
FcUx* FcUxAddUxUx(FcUx* /*out*/, uint32_t /*aLo*/, uint32_t /*aHi*/, uint32_t /*bLo*/, uint32_t /*bHi*/) { return nullptr; }
FcUx* FcUxSubUxUx(FcUx* /*out*/, uint32_t /*aLo*/, uint32_t /*aHi*/, uint32_t /*bLo*/, uint32_t /*bHi*/) { return nullptr; }
FcUx* FcUxAddUxUl(FcUx* /*out*/, uint32_t /*aLo*/, uint32_t /*aHi*/, uint32_t /*b*/) { return nullptr; }
FcUx* FcUxSubUxUl(FcUx* /*out*/, uint32_t /*aLo*/, uint32_t /*aHi*/, uint32_t /*b*/) { return nullptr; }
FcUx* FcUxAddUlUl(FcUx* /*out*/, uint32_t /*a*/, uint32_t /*b*/) { return nullptr; }
FcUx* FcUxMulUlUl(FcUx* /*out*/, uint32_t /*a*/, uint32_t /*b*/) { return nullptr; }
FcUx* FcQRDivUxUl(FcUx* /*q*/, uint32_t* /*r*/, uint32_t /*lo*/, uint32_t /*hi*/, uint32_t /*divisor*/) { return nullptr; }
uint32_t FcUlRatioUxUx(uint32_t /*aLo*/, uint32_t /*aHi*/, uint32_t /*bLo*/, uint32_t /*bHi*/) { return 0; }
FcUx* FcAbsDotProduct(FcUx* /*out*/, BinPoint /*u*/, BinPoint /*v*/) { return nullptr; }
FcUx* FcAbsCrossProduct(FcUx* /*out*/, BinPoint /*u*/, BinPoint /*v*/) { return nullptr; }
int32_t FcDotProductSign(BinPoint /*u*/, BinPoint /*v*/) { return 0; }
int32_t FcCrossProductSign(BinPoint /*u*/, BinPoint /*v*/) { return 0; }
int32_t FcLog2Ul(uint32_t /*value*/) { return 0; }
int32_t FcMinBit(uint32_t /*value*/) { return 0; }
int32_t FcNBits(uint32_t /*value*/) { return 0; }
uint16_t FcCrc(const uint8_t* /*data*/, const uint8_t* /*mask*/, int32_t /*length*/) { return 0; }
int32_t FcSort(void* /*array*/, int32_t /*count*/, int32_t /*size*/, void* /*scratch*/, FcCompare /*compare*/, uintptr_t /*context*/) { return 0; }
int32_t FcSearch(const void* /*array*/, int32_t /*count*/, int32_t /*size*/, const void* /*probe*/, FcCompare /*compare*/, uintptr_t /*context*/, const void** /*out*/) { return 0; }
int32_t FcSin(BinAngle /*angle*/) { return 0; }
BinAngle FcAsin(int32_t /*ratio*/) { return 0; }
BinAngle FcAtanFrac(uint32_t /*fraction*/) { return 0; }
BinAngle FcAtan2(int32_t /*y*/, int32_t /*x*/) { return 0; }
uint32_t FcSecant(BinAngle /*angle*/) { return 0; }
uint32_t FcSqrt(uint32_t /*value*/) { return 0; }
uint32_t FcSqrt64(uint32_t /*lo*/, uint32_t /*hi*/) { return 0; }
uint32_t FcLength(BinPoint /*vector*/) { return 0; }
int32_t FcDistance(const BinPoint* /*a*/, const BinPoint* /*b*/) { return 0; }
BinAngle FcHeading(const BinPoint* /*a*/, const BinPoint* /*b*/) { return 0; }
int32_t FcDistCoeff(int32_t /*latitude*/, uint32_t* /*a*/, uint32_t* /*b*/, uint32_t* /*c*/, uint32_t* /*d*/) { return 0; }
}
