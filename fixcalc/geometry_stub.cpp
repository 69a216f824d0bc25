// Placeholder bodies; replaced by the real implementation.
#include "fixcalc.h"

extern "C" {
int32_t FcSegmentIntersect(const BinPoint* /*a1*/, const BinPoint* /*a2*/, const BinPoint* /*b1*/, const BinPoint* /*b2*/, BinPoint* /*meet*/) { return 0; }
int32_t FcPolygonIntersect(const BinPoint* /*points*/, int32_t /*count*/, const BinRect* /*rect*/) { return 0; }
int32_t FcAnnulusIntersect(const BinPoint* /*centre*/, int32_t /*scale*/, int32_t /*innerRadius*/, int32_t /*outerRadius*/, const BinRect* /*rect*/) { return 0; }
int32_t FcPolylineDistOverlapRect(const BinPoint* /*points*/, int32_t /*count*/, const BinRect* /*bbox*/, int32_t /*distance*/, const BinRect* /*box2*/, const BinRect* /*rect*/) { return 0; }
int32_t FcPointToPolylineHeading(const BinPoint* /*point*/, const BinPoint* /*points*/, int32_t /*count*/, int32_t /*limit*/, int32_t /*scaleFlag*/, BinAngle /*heading*/, int32_t /*tolerance*/, int32_t /*directionMode*/, BinPoint* /*nearest*/, int32_t* /*distance*/) { return 0; }
}
