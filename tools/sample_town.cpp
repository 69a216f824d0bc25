// tgxtown: prints the writer's description of the bundled sample map, the
// invented town of Lehtola: a 21 x 21 street grid cut into block-long named
// road features, a ring road, points of interest of four kinds, a park, a
// lake and a forest. Everything is derived from fixed rules, so the output
// never changes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "quadix.h"

namespace {

constexpr int32_t kOriginX = 19014177;  // 25.50 E
constexpr int32_t kOriginY = 45484900;  // 61.00 N
// 21 streets each way bound 20 blocks, so the grid runs from 0 to 12000 units past the origin.
constexpr int kStreets = 21;
constexpr int32_t kBlock = 600;  // map units between streets

const char* const kStems[] = {"Koivu", "Vaahtera", "Kuusi", "Mänty", "Leppä", "Haapa", "Pihlaja",
                              "Tammi", "Saarni", "Jalava", "Kataja", "Paju", "Lehmus", "Tuomi"};
const char* const kEndingsEastWest[] = {"katu", "tie", "polku"};
const char* const kEndingsNorthSouth[] = {"kuja", "väylä", "rinne"};

struct Feature {
  uint32_t bits;
  std::string text;  // CODE|NAME|VALUE
  std::vector<BinPoint> points;
  std::string switchText;  // a text switch before the last point, if any
};

// Stepping by 5 through 14 stems meets each stem once before repeating. Streets 1 and 15 share
// "Haapa", but 1 % 3 and 15 % 3 pick different endings: "Haapatie" and "Haapakatu". The two
// directions have separate endings, so no two streets share a name.
std::string streetName(int index, bool eastWest) {
  const char* const* endings = eastWest ? kEndingsEastWest : kEndingsNorthSouth;
  return std::string(kStems[(index * 5 + (eastWest ? 0 : 3)) % 14]) + endings[index % 3];
}

BinPoint at(int32_t gx, int32_t gy) { return BinPoint{kOriginX + gx, kOriginY + gy}; }

// Road class by street: every fifth street is a main street.
std::string roadCode(int street) { return street % 5 == 0 ? "121" : street % 2 == 0 ? "231" : "331"; }
// Must test the street in the same order as roadCode, so that bits and code agree. Street 10 is
// even, but counts as a main street because the fifth is tested first.
uint32_t roadBits(int street) { return street % 5 == 0 ? 0x201 : street % 2 == 0 ? 0x402 : 0x404; }

// Makes one feature per block and direction, 21 * 20 * 2 = 840 in all. Each has three points: both
// crossings and the middle, where the house numbers change.
void addGrid(std::vector<Feature>& out) {
  for (int s = 0; s < kStreets; ++s) {
    for (int b = 0; b + 1 < kStreets; ++b) {
      for (bool eastWest : {true, false}) {
        const std::string name = streetName(s, eastWest);
        // Block 2 starts with numbers 41-49; the switch text below carries 51-59 for its second
        // half.
        Feature f{roadBits(s), roadCode(s) + "|" + name + "|" + std::to_string(20 * b + 1) + "-" + std::to_string(20 * b + 9), {}, {}};
        const int32_t fixed = s * kBlock, from = b * kBlock, to = (b + 1) * kBlock;
        f.points = eastWest ? std::vector<BinPoint>{at(from, fixed), at(from + kBlock / 2, fixed), at(to, fixed)}
                            : std::vector<BinPoint>{at(fixed, from), at(fixed, from + kBlock / 2), at(fixed, to)};
        // House numbers change at the middle of the block.
        f.switchText = roadCode(s) + "|" + name + "|" + std::to_string(20 * b + 11) + "-" + std::to_string(20 * b + 19);
        out.push_back(f);
      }
    }
  }
}

// The ring lies one block outside the outermost streets, from -600 to 12600, and becomes four
// features, one per side, that share their corner points.
void addRing(std::vector<Feature>& out) {
  const int32_t lo = -kBlock, hi = kStreets * kBlock;
  const BinPoint corners[] = {at(lo, lo), at(hi, lo), at(hi, hi), at(lo, hi), at(lo, lo)};
  for (int i = 0; i < 4; ++i) {
    Feature f{0x101, "111|Kehätie|80", {}, {}};
    const BinPoint a = corners[i], b = corners[i + 1];
    // Multiplying before dividing keeps the steps exact: a side of 13200 units gives 1650 at k =
    // 1, and k = 8 lands on the corner itself.
    for (int k = 0; k <= 8; ++k)
      f.points.push_back(BinPoint{a.x + (b.x - a.x) * k / 8, a.y + (b.y - a.y) * k / 8});
    out.push_back(f);
  }
}

// Spreads 35 places over the grid (7 columns by 5 rows). The kind changes with each place and the
// name within the kind after every four, so place 5 is of kind 1 with name 1, "Terveysasema", and
// stem 5, "Haapa".
void addPlaces(std::vector<Feature>& out) {
  struct Kind {
    const char* code;
    const char* names[4];
    uint32_t bits;
  } kinds[] = {{"250", {"Kahvila", "Ravintola", "Pizzeria", "Leipomo"}, 0x1002},
               {"330", {"Apteekki", "Terveysasema", "Hammaslääkäri", "Optikko"}, 0x404},
               {"240", {"Huoltoasema", "Latausasema", "Korjaamo", "Autopesu"}, 0x802},
               {"260", {"Hotelli", "Hostelli", "Leirintäalue", "Motelli"}, 0x2002}};
  int n = 0;
  for (int gx = 1; gx + 1 < kStreets; gx += 3) {
    for (int gy = 1; gy + 1 < kStreets; gy += 4) {
      const Kind& k = kinds[n % 4];
      const std::string name = std::string(k.names[(n / 4) % 4]) + " " + kStems[n % 14];
      const std::string phone = "+358 3 555 " + std::to_string(1000 + n);
      // Streets lie on multiples of 600, so the offset of 150 puts the point inside a block and
      // off the roads.
      out.push_back(Feature{k.bits, std::string(k.code) + "|" + name + "|" + phone,
                            {at(gx * kBlock + 150, gy * kBlock + 150)}, {}});
      ++n;
    }
  }
}

void addAreas(std::vector<Feature>& out) {
  // Clockwise rings with the area on the right ('+').
  auto ring = [&](const char* text, uint32_t bits, std::vector<BinPoint> pts) {
    // Closes the ring by repeating its first point; the lists passed in leave it out.
    pts.push_back(pts.front());
    out.push_back(Feature{bits, text, pts, {}});
  };
  ring("142+|Lehtolan puisto|park", 0x08080001,
       {at(2 * kBlock + 50, 2 * kBlock + 50), at(2 * kBlock + 50, 4 * kBlock - 50), at(4 * kBlock - 50, 4 * kBlock - 50),
        at(4 * kBlock - 50, 2 * kBlock + 50)});
  // Eight points about 1000 units from the centre, starting at the top and going clockwise as the
  // '+' needs: the diagonal ones are 700 off on both axes, which is about 990.
  std::vector<BinPoint> lake;
  const BinPoint centre = at(14 * kBlock, 15 * kBlock);
  const int32_t dx[] = {0, 700, 1000, 700, 0, -700, -1000, -700}, dy[] = {1000, 700, 0, -700, -1000, -700, 0, 700};
  for (int i = 0; i < 8; ++i) lake.push_back(BinPoint{centre.x + dx[i], centre.y + dy[i]});
  ring("112+|Lehtojärvi|lake", 0x08040001, lake);
  ring("152+|Kuusimetsä|forest", 0x08100001,
       {at(-2 * kBlock, 8 * kBlock), at(-2 * kBlock, 12 * kBlock), at(-kBlock - 100, 12 * kBlock),
        at(-kBlock - 100, 8 * kBlock)});
}

// Starts from the first point, so a feature must have at least one.
BinRect extentOf(const Feature& f) {
  BinRect r{f.points[0].x, f.points[0].y, f.points[0].x, f.points[0].y};
  for (const BinPoint& p : f.points) {
    r.x0 = std::min(r.x0, p.x);
    r.y0 = std::min(r.y0, p.y);
    r.x1 = std::max(r.x1, p.x);
    r.y1 = std::max(r.y1, p.y);
  }
  return r;
}

}  // namespace

int main() {
  std::vector<Feature> features;
  addGrid(features);
  addRing(features);
  addPlaces(features);
  addAreas(features);
  // Each feature goes into the record of the smallest key that holds it;
  // roads at level 0 and up, areas at level 1 and up.
  std::map<uint32_t, std::vector<const Feature*>> records;
  for (const Feature& f : features) {
    const BinRect r = extentOf(f);
    // The third character of the code tells areas apart: '2' in "142+", "112+" and "152+", but '1'
    // or '0' in the codes of roads and places. A new code has to keep to this.
    const int32_t minLevel = f.text[2] == '2' ? 1 : 0;
    const uint32_t key = QuadixF16(&r, minLevel);
    // All keys are found before anything is printed, so a failure leaves standard output empty.
    if (key == QUADIX_NO_KEY) {
      std::fprintf(stderr, "tgxtown: no key for %s\n", f.text.c_str());
      return 1;
    }
    // The records point into `features`, which must not grow from here on.
    records[key].push_back(&f);
  }
  std::printf("# Lehtola, the bundled sample town (generated by tgxtown)\n");
  std::printf("tgx version=1.0 compressed=1 points=8\n");
  std::printf("meta FILENAME: lehtola.tgx\nmeta TGX Compile: tgxtown 1\nmeta ENCODING: UTF-8\n");
  std::printf("meta Default Language: FIN\nmeta REGION: Lehtola, 25.50 E 61.00 N (invented)\n");
  // The map yields keys in ascending order, and features within a record keep the order in which
  // they were added.
  for (const auto& [key, list] : records) {
    std::printf("record key=0x%08x\n", key);
    for (const Feature* f : list) {
      std::printf("feature 0x%x %s\npt", f->bits, f->text.c_str());
      for (size_t i = 0; i < f->points.size(); ++i) {
        // Ends the current "pt" line, writes the switch and opens a new "pt" line for the last
        // point.
        if (!f->switchText.empty() && i + 1 == f->points.size()) std::printf("\nsw %s\npt", f->switchText.c_str());
        std::printf(" %d %d", f->points[i].x, f->points[i].y);
      }
      std::printf("\n");
    }
  }
  return 0;
}
