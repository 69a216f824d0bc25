// The draw-call recorder: one process-wide log, filled on the UI thread and read by the
// test's driver thread, hence the mutex. Every drawing call asks whether a recorder is
// installed, so that question is one atomic read.
#include "ui/drawlog.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <sstream>

namespace ui {
namespace {

// Keeps a log of drawing calls that tests can query. RecordDrawCall appends to the one shared Log
// while at least one DrawRecorder exists. The queries start from a copy taken under the mutex, so
// they filter and move entries without holding the lock or disturbing the log.
struct Log {
  std::mutex mutex;
  // A count, not a flag: with overlapping recorders, recording goes on until the last is gone.
  std::atomic<int> installed = 0;
  std::vector<DrawCall> calls;
};

Log& TheLog() {
  static Log log;
  return log;
}

const char* KindName(DrawKind kind) {
  switch (kind) {
    case DrawKind::Polyline: return "Polyline";
    case DrawKind::Polygon: return "Polygon";
    case DrawKind::Text: return "Text";
    case DrawKind::Icon: return "Icon";
    case DrawKind::Blit: return "Blit";
  }
  return "?";
}

// Prints the value as stored, with red in the low byte: RGB(255, 0, 0) gives 0000FF.
std::string Hex(COLORREF c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(c & 0xFFFFFF));
  return buf;
}

}  // namespace

// Null pens and the plain copy operation are left out. A filled red triangle from 5,7 without a
// pen reads: Polygon n3 5,7 brush 0000FF.
std::string DrawCall::Describe() const {
  std::ostringstream s;
  s << KindName(kind);
  const auto place = [&] {
    if (!points.empty()) s << ' ' << points[0].x << ',' << points[0].y;
  };
  switch (kind) {
    case DrawKind::Polyline:
    case DrawKind::Polygon:
      s << " n" << points.size();
      place();
      if (penStyle != PS_NULL) s << " pen " << penStyle << " w" << penWidth << ' ' << Hex(penColour);
      if (rop2 != R2_COPYPEN) s << " rop2 " << rop2;
      if (filled) s << " brush " << Hex(brushColour);
      break;
    case DrawKind::Text:
      place();
      s << " \"" << text.ToUtf8() << "\" " << face.ToUtf8() << " h" << fontHeight << " w" << fontWeight << " esc"
        << escapement << " colour " << Hex(textColour);
      break;
    case DrawKind::Icon:
      s << ' ' << iconId;
      place();
      break;
    case DrawKind::Blit:
      s << ' ' << rect.left << ',' << rect.top << ' ' << rect.Width() << 'x' << rect.Height() << " rop " << Hex(rop);
      break;
  }
  return s.str();
}

// The list is shared, so creating or destroying a recorder also empties it for any other one
// installed.
DrawRecorder::DrawRecorder() {
  Log& log = TheLog();
  std::lock_guard lock(log.mutex);
  ++log.installed;
  log.calls.clear();
}

DrawRecorder::~DrawRecorder() {
  Log& log = TheLog();
  std::lock_guard lock(log.mutex);
  --log.installed;
  log.calls.clear();
}

std::vector<DrawCall> DrawRecorder::Calls() const {
  Log& log = TheLog();
  std::lock_guard lock(log.mutex);
  return log.calls;
}

std::vector<DrawCall> DrawRecorder::Of(DrawKind kind) const {
  std::vector<DrawCall> out;
  for (DrawCall& c : Calls())
    if (c.kind == kind) out.push_back(std::move(c));
  return out;
}

// Returns the earliest match, since calls are kept in the order they were recorded.
std::optional<DrawCall> DrawRecorder::FindText(const CString& text) const {
  for (DrawCall& c : Of(DrawKind::Text))
    if (c.text == text) return std::move(c);
  return std::nullopt;
}

std::vector<DrawCall> DrawRecorder::Icons(UINT id) const {
  std::vector<DrawCall> out;
  for (DrawCall& c : Of(DrawKind::Icon))
    if (c.iconId == id) out.push_back(std::move(c));
  return out;
}

void DrawRecorder::Clear() {
  Log& log = TheLog();
  std::lock_guard lock(log.mutex);
  log.calls.clear();
}

// Relaxed order is enough, because RecordDrawCall decides again under the lock.
bool RecorderInstalled() { return TheLog().installed.load(std::memory_order_relaxed) > 0; }

void RecordDrawCall(DrawCall call) {
  Log& log = TheLog();
  std::lock_guard lock(log.mutex);
  // The last recorder may have gone since the caller asked.
  if (log.installed > 0) log.calls.push_back(std::move(call));
}

}  // namespace ui
