// Internals of the region covers: the generic quadtree descent, the writer
// that turns what it finds into key ranges, and the shape classifiers.
#ifndef QUADIX_COVER_H
#define QUADIX_COVER_H

#include <stdint.h>

#include "inconsistency.h"
#include "key_layout.h"
#include "quadix.h"

namespace quadix {

constexpr uint32_t kAllLevels = 0xffffu;

constexpr int32_t kClassOutside = 0;
constexpr int32_t kClassPartly = 1;
constexpr int32_t kClassWholly = 2;

constexpr int32_t kBadArgument = -2;
constexpr int32_t kTooSmall = -3;

// Receives the key ranges a descent finds; every range lies in one level.
class CoverSink {
 public:
  virtual void emit(const KeyRange& range, int32_t level) = 0;

 protected:
  ~CoverSink() = default;
};

// Walks the quadtree from the world key, classifying each visited key's
// enlarged rectangle, and hands the keys of the wanted levels to the sink:
// wholly covered keys as descendant ranges, partly covered keys one by one.
// 1 when done; -128 (counted) when the key functions contradict themselves.
int32_t descendCover(uint32_t levelMask, QuadixClassifier classify, const void* shape, CoverSink& sink);

// Sorts entries by lo and joins those that overlap or continue one another;
// returns the new count.
int32_t QuadixCoverCompact(KeyRange* entries, int32_t count);

// Collects a descent's ranges into a caller's array of fixed capacity. Runs of
// one level that continue each other are extended in place; a full array is
// compacted, and when that wins no room further runs are only counted.
class CoverWriter final : public CoverSink {
 public:
  CoverWriter(KeyRange* entries, int32_t capacity);
  void emit(const KeyRange& range, int32_t level) override;
  // Compacts the entries (unless runs were dropped); returns the entries
  // written plus the runs that did not fit.
  int32_t finish();
  int32_t runs() const { return runs_; }

 private:
  // The run of one level that the next range of that level may continue.
  struct OpenRun {
    bool open;
    int32_t index;  // its entry, or kCountedOnly
    QuadKey hi;
  };
  static constexpr int32_t kCountedOnly = -1;

  void makeRoom();
  int32_t findEntryEndingAt(QuadKey hi) const;

  KeyRange* entries_;
  int32_t capacity_;
  int32_t count_ = 0;
  int32_t runs_ = 0;
  int32_t dropped_ = 0;
  bool countOnly_ = false;
  OpenRun open_[kLevelCount];
};

// Runs the descent into a caller's range array: the result of QuadixF21.
int32_t coverGeneric(uint32_t levelMask, KeyRange* ranges, int32_t capacity, int32_t* runCount,
                     QuadixClassifier classify, const void* shape);

int32_t coverRectangle(const BinRect* rect, uint32_t levelMask, KeyRange* ranges, int32_t capacity, int32_t* runCount);
int32_t keysAroundPoint(const BinPoint* point, int32_t level, QuadKey* keys);
int32_t coverPolygon(const BinPoint* points, int32_t count, uint32_t levelMask, KeyRange* ranges, int32_t capacity,
                     int32_t* runCount);
int32_t segmentKeys(const BinRect* segment, int32_t level, QuadKey* keys, int32_t capacity);
int32_t coverAnnulus(double longitude, double latitude, double cosineFactor, double innerRadius, double outerRadius,
                     uint32_t levelMask, KeyRange* ranges, int32_t capacity, int32_t* runCount);
int32_t coverCorridor(const BinPoint* points, int32_t count, int32_t width, uint32_t levelMask, KeyRange* ranges,
                      int32_t capacity, int32_t* runCount);

// A key set prepared for the neighbourhood cover.
struct BufferSet {
  const KeyRange* ranges;  // sorted, at least one key apart
  int32_t count;
  // The union of the keys' rectangles widened by the buffer (x by the buffer
  // stretched for the latitude); 64-bit so that widening cannot overflow.
  int64_t x0, y0, x1, y1;
  int32_t buffer;
  int64_t bufferSquared;
  uint32_t levelMask;  // the levels of the set's keys
};

// Prepares set for classifyBuffer; uses work (workBytes long) for a sorted and
// merged copy when the list needs one. 1; -2 bad arguments or an invalid key;
// -3 when work is too small.
int32_t QuadixBufferPrepare(BufferSet* set, const KeyRange* list, int32_t count, int32_t buffer, void* work,
                            int32_t workBytes);
// Classifier of a key rectangle against a prepared BufferSet.
int32_t classifyBuffer(const BinRect* keyRect, const void* set);
int32_t coverBuffer(const KeyRange* list, int32_t count, int32_t bufferDistance, uint32_t levelMask, KeyRange* ranges,
                    int32_t capacity, void* work, int32_t workBytes);

}  // namespace quadix

#endif  // QUADIX_COVER_H
