// tgxdump [--records N] MAP: opens a Tgx map or a Tgm container with the
// reader and prints each source's header, metadata, record index and the
// held-record view of its records (at most N records per source).
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "geodex.h"
#include "handle.h"
#include "index_pages.h"
#include "map_source.h"
#include "offset_pages.h"
#include "quadix.h"

namespace {

// 4 MiB, handed to the reader whether a map or a container is opened.
constexpr int32_t kArenaBytes = 4 << 20;

void printTriple(const AttributeItem& item) { std::printf("\"%s\" \"%s\" \"%s\"", item.code, item.name, item.value); }

void dumpHeader(Geodexer* h, const TgxSource* s) {
  const geodex::TgxHeader& hd = s->header;
  std::printf("source %d (permanent id %u)\n", s->number, SrcNum2PermID(h, s->number));
  // The version byte holds major and minor in its two halves, so 0x10 prints as 1.0.
  std::printf("  version %u.%u, flags 0x%02x: %u-byte descriptors, %s\n", hd.version >> 4, hd.version & 15, hd.flags,
              hd.descriptorSize(), hd.compressed() ? "compressed" : "uncompressed");
  std::printf("  rect (%d, %d) - (%d, %d)\n", hd.rect.x0, hd.rect.y0, hd.rect.x1, hd.rect.y1);
  std::printf("  metadata at %u, %u bytes; index at %u, %u entries; offsets at %u; %u records\n", hd.metadataOffset,
              hd.metadataLength, hd.indexOffset, hd.indexCount, hd.offsetTableOffset, hd.recordCount);
  std::printf("  key-level masks:");
  for (uint16_t m : hd.levelMasks) std::printf(" 0x%x", m);
  std::printf("  (resolution levels %d..%d)\n", s->lowLevel, s->highLevel);
  // Version 0 has neither the route rectangle nor the class entries, so there is nothing more to
  // print.
  if (hd.isVersion0()) return;
  std::printf("  route rect (%d, %d) - (%d, %d)\n", hd.routeRect.x0, hd.routeRect.y0, hd.routeRect.x1, hd.routeRect.y1);
  for (const geodex::ClassPriorities& c : hd.classes) {
    // A zero class character would put a NUL byte into the output, so it is shown as '?'.
    std::printf("  class '%c' priorities by subcategory:", c.classChar ? c.classChar : '?');
    for (uint8_t p : c.priorities) std::printf(" 0x%02x", p);
    std::printf("\n");
  }
}

void dumpMetadata(const TgxSource* s) {
  std::printf("metadata:\n");
  for (const std::string& line : s->metadata.lines) std::printf("  %s\n", line.c_str());
  // The second listing asks the reader for each known key, so comparing it with the raw lines
  // shows which of them it recognised.
  for (int k = 0; k < geodex::kMetaKeyCount; ++k) {
    const char* v = s->metadata.value(static_cast<geodex::MetadataKey>(k));
    std::printf("  [%s] = %s\n", geodex::kMetadataKeyNames[k], v ? v : "(absent)");
  }
}

// The record must stay held until this returns, as every call here reads from it. The list is only
// working space, refilled for each feature.
void dumpPart(HeldRecord* rec, AttributeList* list) {
  const int32_t points = fTgxRecNPoints(rec), features = fTgxRecNFeatures(rec);
  std::printf("      %d points, %d features\n", points, features);
  for (int32_t f = 0; f < features; ++f) {
    // A feature whose descriptor cannot be read prints nothing; the gap in the feature numbers is
    // the only sign of it.
    if (fTgxRecFeatureDesc(rec, static_cast<uint32_t>(f), 0, list) != 0) continue;
    const int32_t entries = fTgxRecFeatureNPointsUnf(rec, static_cast<uint32_t>(f));
    std::printf("      feature %d: %d entries, positions %u..%u, texts", f, entries, list->head.firstPoint,
                list->head.lastPoint);
    for (int32_t t = 0; t < list->count; ++t) {
      std::printf(" ");
      printTriple(list->items[t]);
    }
    std::printf("\n        ");
    for (int32_t p = 0; p < entries; ++p) {
      const int32_t entry = fTgxRecFeaturePoint(rec, static_cast<uint32_t>(f), static_cast<uint32_t>(p));
      BinPoint pt;
      // Points print as index(x,y). What is not a readable point is tried as a text switch, and an
      // entry that fails both ways is left out.
      if (fTgxRecFeaturePointIsPoint(static_cast<uint32_t>(entry)) && fTgxRecPoint(rec, entry, &pt) == 1) {
        std::printf(" %d(%d,%d)", entry, pt.x, pt.y);
        continue;
      }
      uint8_t* text = nullptr;
      if (TgxRecAttr(rec, static_cast<uint32_t>(entry) & 0x7fff, &text) == 1) {
        // The triple lies as three zero-terminated strings in a row, so each begins one byte past
        // the terminator before it. For "1", "a", "" the name is at 2 and the value at 4.
        const char* code = reinterpret_cast<const char*>(text);
        const char* name = code + std::strlen(code) + 1;
        std::printf(" [switch \"%s\" \"%s\" \"%s\"]", code, name, name + std::strlen(name) + 1);
      }
    }
    std::printf("\n");
  }
}

// The limit counts keys over the whole source, not per index entry. Once it is reached the
// remaining index entries are still listed, without their records.
void dumpRecords(Geodexer* h, TgxSource* s, long limit) {
  std::printf("index:\n");
  auto list = std::make_unique<AttributeList>();
  long shown = 0;
  for (uint32_t i = 0; i < s->header.indexCount; ++i) {
    geodex::IndexEntry e;
    if (!geodex::readIndexEntry(h, s, i, &e)) {
      std::printf("  entry %u unreadable\n", i);
      continue;
    }
    std::printf("  entry %u: keys 0x%08x..0x%08x -> records from %u\n", i, e.firstKey, e.lastKey, e.firstRecord);
    // A damaged entry may name billions of keys; only those that map to one of
    // the file's records are shown.
    const uint64_t records = e.firstRecord < s->header.recordCount ? s->header.recordCount - e.firstRecord : 0;
    // With first key 0x100, first record 8 and 10 records in the file, two keys remain and the
    // last one shown is 0x101. If no record remains, this value is meaningless and the loop's own
    // test keeps it from being used.
    const uint64_t lastKey = std::min<uint64_t>(e.lastKey, uint64_t{e.firstKey} + records - 1);
    if (records == 0) std::printf("    no record of the file\n");
    // The 64-bit key can step past 0xffffffff and end the loop, where a 32-bit one would wrap to
    // 0. Keys without a record also use up the limit.
    for (uint64_t key = e.firstKey; records > 0 && key <= lastKey && shown < limit; ++key, ++shown) {
      uint32_t number = 0, start = 0, end = 0;
      const uint32_t k = static_cast<uint32_t>(key);
      if (!geodex::findRecordNumber(h, s, k, &number) || !geodex::recordSpan(h, s, number, &start, &end)) {
        std::printf("    key 0x%08x: no record\n", k);
        continue;
      }
      std::printf("    record %u: key 0x%08x (level %d) at %u, %u bytes\n", number, k, QuadixF1(k), start, end - start);
      for (uint16_t part = 0;; ++part) {
        const RecordRef ref{k, static_cast<uint16_t>(s->number), part};
        HeldRecord* rec = nullptr;
        int32_t more = 0;
        const int32_t got = TgxRdrGetRecord(h, &ref, &rec, &more);
        if (got != 1) {
          // Only a failure on the first part is reported, and the source's failed flag tells
          // damage from an empty record. A failure on a later part just ends the record.
          if (part == 0) std::printf("      %s\n", s->failed ? "damaged" : "empty");
          break;
        }
        std::printf("      part %u%s\n", part, more ? " (more follow)" : "");
        dumpPart(rec, list.get());
        // Released before the loop goes on or breaks, so no more than one record is held at a
        // time.
        TgxRdrReleaseRecord(rec);
        if (!more) break;
      }
    }
  }
}

// The length test comes first because s.size() - n would wrap for a short string. Case matters: a
// name ending in ".TGM" is opened as a plain map.
bool endsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A negative limit means no limit, also when it is given on the command line. Text that is not a
  // number parses as 0 and shows no records.
  long limit = -1;
  int arg = 1;
  if (argc == 4 && std::strcmp(argv[1], "--records") == 0) {
    limit = std::strtol(argv[2], nullptr, 10);
    arg = 3;
  }
  // The map must be the last argument. "tgxdump --records 5" has no map, leaves arg at 1 with argc
  // 3, and so prints the usage.
  if (arg != argc - 1) {
    std::fprintf(stderr, "usage: tgxdump [--records N] MAP.tgx|MAP.tgm\n");
    return 2;
  }
  const std::string path = argv[arg];
  Geodexer* h = GeodexerCreate(nullptr, nullptr);
  if (!h) return 1;
  int32_t result;
  if (endsWith(path, ".tgm")) {
    GeodexerAssociateDataset(h, path.c_str());
    result = GeodexerAutoOpen(h, kArenaBytes);
    std::printf("container %s: %d members, %d opened\n", path.c_str(), result, fTgxRdrNSources(h));
  } else {
    result = GeodexerOpen(h, path.c_str(), kArenaBytes);
    std::printf("map %s\n", path.c_str());
  }
  // Success is judged by the number of open sources, not by the result, so a container of which
  // only some members opened is still dumped.
  if (fTgxRdrNSources(h) < 1) {
    std::fprintf(stderr, "tgxdump: %s: not opened (result %d, error %d)\n", path.c_str(), result, GeodexerError(h));
    GeodexerDestroy(h);
    return 1;
  }
  for (int32_t i = 0; i < fTgxRdrNSources(h); ++i) {
    TgxSource* s = h->sources[i];
    dumpHeader(h, s);
    dumpMetadata(s);
    dumpRecords(h, s, limit < 0 ? INT32_MAX : limit);
  }
  // Read after all dumps and before the handle is destroyed, so the counts include the reads that
  // the dump caused.
  uint32_t accesses = 0, reads = 0;
  GeodexerGetCacheCnt(h, &accesses, &reads);
  std::printf("record-cache accesses %u, file reads %u\n", accesses, reads);
  GeodexerDestroy(h);
  return 0;
}
