// Fuzzes the key-range byte form and everything that takes its ranges.
//
// Input: a byte form A, optionally followed by a second byte form B, then
// parameter bytes (gap-reduction size and chunking, buffer distance, level
// mask, work size). A is read with QuadixF9 and then sorted, merged,
// written back, combined with B, streamed through the gap reduction and
// buffered with QuadixF23; every result is checked against a plain model of
// the key sets.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quadix.h"

namespace {

constexpr int32_t kHeaderBytes = 5;
constexpr int32_t kRangeBytes = 8;
constexpr int32_t kReadCapacity = 1024;
constexpr int32_t kMaxGapRanges = 16;
constexpr uint64_t kMaxBufferedKeys = 256;  // QuadixF23 walks its set key by key
constexpr uint64_t kMaxCoveredKeys = 32;    // larger sets allowed still take ~1 s
constexpr int32_t kCoverLevelSpan = 5;      // finest wanted level below the set's coarsest
constexpr int32_t kCoverCapacity = 4096;
constexpr int32_t kWorldLevel = 15;

using Ranges = std::vector<KeyRange>;

[[noreturn]] void Fail(const char* what, int64_t a = 0, int64_t b = 0) {
  std::fprintf(stderr, "invariant broken: %s (%lld, %lld)\n", what, static_cast<long long>(a),
               static_cast<long long>(b));
  std::abort();
}

#define CHECK(cond, ...)                                 \
  do {                                                   \
    if (!(cond)) Fail(#cond __VA_OPT__(, ) __VA_ARGS__); \
  } while (0)

// A sorted, merged copy made without the library: the model of the key set.
Ranges Canonical(Ranges list) {
  std::sort(list.begin(), list.end(),
            [](const KeyRange& a, const KeyRange& b) { return a.lo != b.lo ? a.lo < b.lo : a.hi < b.hi; });
  Ranges out;
  for (const KeyRange& r : list) {
    if (!out.empty() && uint64_t{r.lo} <= uint64_t{out.back().hi} + 1) {
      out.back().hi = std::max(out.back().hi, r.hi);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

bool IsCanonical(const KeyRange* list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (list[i].lo > list[i].hi) return false;
    if (i > 0 && uint64_t{list[i - 1].hi} + 1 >= list[i].lo) return false;
  }
  return true;
}

bool Contains(const Ranges& canonical, uint64_t key) {
  auto it =
      std::upper_bound(canonical.begin(), canonical.end(), key, [](uint64_t k, const KeyRange& r) { return k < r.lo; });
  return it != canonical.begin() && key <= std::prev(it)->hi;
}

bool ContainsRange(const Ranges& canonical, uint64_t lo, uint64_t hi) {
  auto it =
      std::upper_bound(canonical.begin(), canonical.end(), lo, [](uint64_t k, const KeyRange& r) { return k < r.lo; });
  return it != canonical.begin() && hi <= std::prev(it)->hi;
}

// The sets are unions of ranges, so membership only changes at range ends:
// comparing it at every end and its neighbours compares the whole sets.
template <typename Expected>
void CheckSetOperation(const char* name, const Ranges& a, const Ranges& b, const Ranges& result, Expected expected) {
  std::vector<uint64_t> points;
  for (const Ranges* list : {&a, &b, &result}) {
    for (const KeyRange& r : *list) {
      for (uint64_t p : {uint64_t{r.lo}, uint64_t{r.hi}}) {
        points.push_back(p);
        if (p > 0) points.push_back(p - 1);
        if (p < UINT32_MAX) points.push_back(p + 1);
      }
    }
  }
  for (uint64_t p : points) {
    if (Contains(result, p) != expected(Contains(a, p), Contains(b, p))) Fail(name, static_cast<int64_t>(p));
  }
}

bool IsValidKey(QuadKey key) { return QuadixF1(key) >= 0; }

// Level group of a stored range: levels 0 and 1 follow one another, so a
// range may run from one into the other.
int32_t LevelGroup(const KeyRange& r) {
  const int32_t level = QuadixF1(r.lo);
  return level <= 1 ? 0 : level;
}

void CheckCombinations(const Ranges& sortedA, const Ranges& modelA, const Ranges& sortedB, const Ranges& modelB) {
  using Operation = int32_t (*)(KeyRange*, int32_t, const KeyRange*, int32_t, const KeyRange*, int32_t);
  struct Case {
    const char* name;
    Operation op;
    bool (*expected)(bool, bool);
  } cases[] = {
      {"difference", QuadixF13, [](bool a, bool b) { return a && !b; }},
      {"union", QuadixF14, [](bool a, bool b) { return a || b; }},
      {"intersection", QuadixF15, [](bool a, bool b) { return a && b; }},
  };
  const auto countA = static_cast<int32_t>(sortedA.size());
  const auto countB = static_cast<int32_t>(sortedB.size());
  for (const Case& c : cases) {
    const int32_t needed = c.op(nullptr, 0, sortedA.data(), countA, sortedB.data(), countB);
    CHECK(needed >= 0 && needed <= countA + countB, needed);
    Ranges out(static_cast<size_t>(needed) + 1, KeyRange{0x5a5a5a5a, 0x5a5a5a5a});
    CHECK(c.op(out.data(), needed, sortedA.data(), countA, sortedB.data(), countB) == needed);
    CHECK(out[needed].lo == 0x5a5a5a5a && out[needed].hi == 0x5a5a5a5a);  // nothing beyond the capacity
    out.resize(static_cast<size_t>(needed));
    CHECK(IsCanonical(out.data(), needed));
    CheckSetOperation(c.name, modelA, modelB, out, c.expected);
    if (needed > 1) {
      // A short output holds the first ranges of the full answer.
      Ranges prefix(static_cast<size_t>(needed / 2));
      CHECK(c.op(prefix.data(), needed / 2, sortedA.data(), countA, sortedB.data(), countB) == needed);
      CHECK(std::equal(prefix.begin(), prefix.end(), out.begin(),
                       [](const KeyRange& x, const KeyRange& y) { return x.lo == y.lo && x.hi == y.hi; }));
    }
  }
}

void CheckByteForm(const Ranges& list, const Ranges& model) {
  const auto count = static_cast<int32_t>(list.size());
  const int32_t needed = kHeaderBytes + kRangeBytes * static_cast<int32_t>(model.size());
  std::vector<uint8_t> bytes(static_cast<size_t>(needed));
  CHECK(QuadixF8(list.data(), count, bytes.data(), needed) == needed, needed);
  CHECK(bytes[0] == 0);
  Ranges back(model.size() + 1);
  CHECK(QuadixF9(back.data(), static_cast<int32_t>(back.size()), bytes.data(), needed) ==
        static_cast<int32_t>(model.size()));
  for (size_t i = 0; i < model.size(); ++i) CHECK(back[i].lo == model[i].lo && back[i].hi == model[i].hi);
  if (needed > kHeaderBytes) {
    std::vector<uint8_t> shortBytes(static_cast<size_t>(needed - 1), 0);
    CHECK(QuadixF8(list.data(), count, shortBytes.data(), needed - 1) == needed);
    CHECK(shortBytes[0] == 0xff);
  }
}

// Streams the model through a reduction to n ranges, in chunks.
void CheckGapReduction(const Ranges& model, int32_t n, int32_t chunk) {
  QuadixGapSet set;
  Ranges out(static_cast<size_t>(n));
  CHECK(QuadixF17(&set, out.data(), n) == 1);
  for (size_t at = 0; at < model.size(); at += static_cast<size_t>(chunk)) {
    const auto take = static_cast<int32_t>(std::min(model.size() - at, static_cast<size_t>(chunk)));
    CHECK(QuadixF18(&set, model.data() + at, take) == 1);
  }
  if (!model.empty()) CHECK(QuadixF18(&set, model.data(), 1) == -2);  // out of order: refused
  const int32_t written = QuadixF19(&set);
  if (model.empty()) {
    CHECK(written == 0, written);
    return;
  }
  const bool oneGroup =
      std::all_of(model.begin(), model.end(), [&](const KeyRange& r) { return LevelGroup(r) == LevelGroup(model[0]); });
  if (written == -2 && !oneGroup) return;  // a filled gap joined keys of two levels
  const auto expectedCount = static_cast<int32_t>(std::min<size_t>(model.size(), static_cast<size_t>(n)));
  CHECK(written == expectedCount, written, expectedCount);
  out.resize(static_cast<size_t>(written));
  CHECK(IsCanonical(out.data(), written));
  CHECK(out.front().lo == model.front().lo && out.back().hi == model.back().hi);
  for (const KeyRange& r : model) CHECK(ContainsRange(out, r.lo, r.hi), r.lo, r.hi);
  // The gaps kept are gaps of the input, and none filled is wider than one kept.
  uint32_t narrowestKept = UINT32_MAX;
  for (int32_t i = 1; i < written; ++i) {
    CHECK(!Contains(model, out[i - 1].hi + 1u) && !Contains(model, out[i].lo - 1u));
    CHECK(Contains(model, out[i - 1].hi) && Contains(model, out[i].lo));
    narrowestKept = std::min(narrowestKept, out[i].lo - out[i - 1].hi - 2u);
  }
  for (size_t i = 1; i < model.size(); ++i) {
    if (!Contains(out, model[i].lo - 1u)) continue;  // kept
    CHECK(model[i].lo - model[i - 1].hi - 2u <= narrowestKept);
  }
}

uint32_t ReadWord(const uint8_t* p, size_t size, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | (at + i < size ? p[at + i] : 0);
  return value;
}

// QuadixF23 refuses sets of more keys than it can walk in reasonable time.
// The cover of the keys near a set it takes must hold the set's own keys at
// every wanted level (their ancestors, or all their descendants).
void CheckBufferCover(const Ranges& raw, const uint8_t* params, size_t paramSize) {
  const bool turned = std::any_of(raw.begin(), raw.end(), [](const KeyRange& r) { return r.hi < r.lo; });
  uint64_t keys = 0;
  int32_t coarsest = 0;
  if (!turned) {
    for (const KeyRange& r : Canonical(raw)) keys += uint64_t{r.hi} - r.lo + 1;
    for (const KeyRange& r : raw) coarsest = std::max({coarsest, QuadixF1(r.lo), QuadixF1(r.hi)});
  }
  if (keys > kMaxCoveredKeys && keys <= kMaxBufferedKeys) return;
  const int32_t finest = std::max(0, coarsest - kCoverLevelSpan);
  const uint32_t mask = ReadWord(params, paramSize, 4) & (0xffffu << finest) & 0xffffu;
  const int64_t side = coarsest == kWorldLevel ? (int64_t{1} << 28) : (int64_t{5120} << coarsest);
  const uint32_t rawBuffer = ReadWord(params, paramSize, 0);
  const auto buffer = static_cast<int32_t>(rawBuffer >> 31 ? rawBuffer : rawBuffer % (2 * side + 1));
  const bool roomyWork = paramSize > 10 ? (params[10] & 1) == 0 : true;
  std::vector<KeyRange> work(raw.size());
  const int32_t workBytes = roomyWork ? static_cast<int32_t>(raw.size() * sizeof(KeyRange)) : 0;
  Ranges cover(kCoverCapacity);
  const int32_t count = QuadixF23(raw.data(), static_cast<int32_t>(raw.size()), buffer, mask, cover.data(),
                                  kCoverCapacity, work.data(), workBytes);
  if (!raw.empty() && (turned || keys > kMaxBufferedKeys)) CHECK(count == -2 || (count == -3 && !roomyWork), count);
  if (count == -2 || count == -3) return;
  CHECK(count >= 0, count);
  if (count > kCoverCapacity) return;
  cover.resize(static_cast<size_t>(count));
  CHECK(IsCanonical(cover.data(), count));
  for (const KeyRange& r : Canonical(raw)) {
    for (uint64_t k = r.lo; k <= r.hi; ++k) {
      const auto key = static_cast<QuadKey>(k);
      const int32_t keyLevel = QuadixF1(key);
      for (int32_t level = 0; level <= kWorldLevel; ++level) {
        if (((mask >> level) & 1u) == 0) continue;
        KeyRange family;
        CHECK(QuadixF6(key, level, &family) == 1);
        if (level >= keyLevel)
          CHECK(Contains(cover, family.lo), key, level);
        else
          CHECK(ContainsRange(cover, family.lo, family.hi), key, level);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto length = static_cast<int32_t>(std::min<size_t>(size, INT32_MAX));
  Ranges a(kReadCapacity);
  const int32_t countA = QuadixF9(a.data(), kReadCapacity, data, length);
  if (countA < 0) {
    CHECK(countA == -2 || countA == -5, countA);
    CHECK(countA != -5 || (length >= kHeaderBytes && data[0] != 0));
    return 0;
  }
  CHECK(countA <= (length - kHeaderBytes) / kRangeBytes, countA);
  CHECK(QuadixF9(nullptr, 0, data, length) == countA);  // a caller learning the count
  if (countA > kReadCapacity) {
    CHECK(a[0].lo == QUADIX_NO_KEY && a[0].hi == QUADIX_NO_KEY);
    return 0;
  }
  a.resize(static_cast<size_t>(countA));
  if (countA > 0) {
    // One range short: the count comes back and the first range is marked.
    Ranges tooSmall(static_cast<size_t>(countA - 1) + 1);
    CHECK(QuadixF9(tooSmall.data(), countA - 1, data, length) == countA);
    if (countA > 1) CHECK(tooSmall[0].lo == QUADIX_NO_KEY && tooSmall[0].hi == QUADIX_NO_KEY);
  }

  // What follows A: B's byte form, then parameters.
  const size_t formEnd = kHeaderBytes + static_cast<size_t>(countA) * kRangeBytes;
  const uint8_t* tail = data + formEnd;
  size_t tailSize = size - formEnd;
  Ranges b(kReadCapacity);
  int32_t countB =
      tailSize >= kHeaderBytes ? QuadixF9(b.data(), kReadCapacity, tail, static_cast<int32_t>(tailSize)) : -2;
  const uint8_t* params = tail;
  size_t paramSize = tailSize;
  if (countB >= 0 && countB <= kReadCapacity) {
    const size_t bEnd = kHeaderBytes + static_cast<size_t>(countB) * kRangeBytes;
    params = tail + bEnd;
    paramSize = tailSize - bEnd;
  } else {
    countB = 0;
  }
  b.resize(static_cast<size_t>(countB));

  CheckBufferCover(a, params, paramSize);

  const int32_t state = QuadixF10(a.data(), countA);
  const bool allValid = std::all_of(a.begin(), a.end(), [](const KeyRange& r) {
    return r.lo <= r.hi && IsValidKey(r.lo) && IsValidKey(r.hi) &&
           (QuadixF1(r.lo) == QuadixF1(r.hi) || QuadixF1(r.hi) == 1);
  });
  CHECK((state >= 0) == allValid, state);
  if (state < 0) {
    CHECK(state == -1, state);
    Ranges copy = a;
    KeyRange out[4];
    uint8_t bytes[64];
    CHECK(QuadixF11(copy.data(), countA) == -2);
    CHECK(QuadixF12(copy.data(), countA) == -2);
    CHECK(QuadixF8(a.data(), countA, bytes, sizeof bytes) == -2);
    CHECK(QuadixF14(out, 4, a.data(), countA, nullptr, 0) == -2);
    QuadixGapSet set;
    CHECK(QuadixF17(&set, out, 4) == 1);
    CHECK(QuadixF18(&set, a.data(), countA) == -2);
    return 0;
  }

  const Ranges model = Canonical(a);
  Ranges sortedA = a;
  CHECK(QuadixF11(sortedA.data(), countA) == 1);
  CHECK(QuadixF10(sortedA.data(), countA) == 1);
  CHECK(Canonical(sortedA).size() == model.size());
  CHECK(std::is_permutation(sortedA.begin(), sortedA.end(), a.begin(),
                            [](const KeyRange& x, const KeyRange& y) { return x.lo == y.lo && x.hi == y.hi; }));
  Ranges merged = a;
  const int32_t mergedCount = QuadixF12(merged.data(), countA);
  CHECK(mergedCount == static_cast<int32_t>(model.size()), mergedCount);
  for (size_t i = 0; i < model.size(); ++i) CHECK(merged[i].lo == model[i].lo && merged[i].hi == model[i].hi);

  CheckByteForm(a, model);

  // B as the caller would have it: sorted (not necessarily merged) and valid.
  Ranges sortedB;
  for (const KeyRange& r : b) {
    KeyRange one = r;
    if (QuadixF10(&one, 1) == 1) sortedB.push_back(one);
  }
  CHECK(QuadixF11(sortedB.data(), static_cast<int32_t>(sortedB.size())) == 1);
  CheckCombinations(sortedA, model, sortedB, Canonical(sortedB));

  const int32_t n = paramSize > 8 ? 1 + params[8] % kMaxGapRanges : 3;
  const int32_t chunk = paramSize > 9 ? 1 + params[9] % 8 : 1;
  CheckGapReduction(model, n, chunk);
  return 0;
}
