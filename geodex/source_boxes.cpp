// The rectangles of a map source: the whole map's, and the rectangle of its
// routable data that newer headers carry.
#include "handle.h"
#include "map_source.h"

namespace geodex {

namespace {

void copyRect(const BinRect& r, int32_t rect[4]) {
  rect[0] = r.x0;
  rect[1] = r.y0;
  rect[2] = r.x1;
  rect[3] = r.y1;
}

int32_t sourceRect(Geodexer* handle, int32_t source, int32_t rect[4], bool route) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  handle->lastError = 0;
  if (!rect || source < 0 || source >= handle->sourceCount) return fail(handle, GEODEX_ERR_ARGUMENT);
  const TgxHeader& header = handle->sources[source]->header;
  copyRect(route && !header.isVersion0() ? header.routeRect : header.rect, rect);
  return 1;
}

}  // namespace

}  // namespace geodex

using namespace geodex;

extern "C" {

int32_t GeodexerSrcBBox(Geodexer* handle, int32_t source, int32_t rect[4]) {
  return sourceRect(handle, source, rect, false);
}

int32_t GeodexerSrcRouteBBox(Geodexer* handle, int32_t source, int32_t rect[4]) {
  return sourceRect(handle, source, rect, true);
}

}  // extern "C"
