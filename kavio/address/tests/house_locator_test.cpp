// The house locator on the sample town: every numbered block of every street, its ends, a
// number inside and numbers no block holds, against where the generator says the house lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "address/house_locator.h"
#include "testhost/host.h"
#include "town_blocks.h"
#include "town_layout.h"

namespace {

// Checks CHouseLocator against townmap::houseAt, which gives the expected point from the generated
// town. SampleMap opens the sample map and turns the town's blocks into route records through its
// reader, and Locate hands those records with one house number to the locator. The two test bodies
// are plain functions, so that the TEST cases can pass them to the host's Do.
constexpr int32_t kArenaBytes = 4 << 20;

class SampleMap {
 public:
  SampleMap() : reader_(GeodexerCreate(nullptr, nullptr)) {
    // A result of 0 or below counts as a failed open. The object exists all the same, so a test
    // asks opened() before it uses the reader.
    opened_ = GeodexerOpen(reader_, KAVIO_SAMPLE_MAP, kArenaBytes) > 0;
  }
  ~SampleMap() { GeodexerDestroy(reader_); }
  // The destructor destroys the reader, so a copy would destroy the same one a second time.
  SampleMap(const SampleMap&) = delete;
  SampleMap& operator=(const SampleMap&) = delete;
  RouteRecord BlockFeature(const townmap::HouseBlock& block) const { return town_blocks::BlockFeature(reader_, block); }
  Geodexer* reader() const { return reader_; }
  bool opened() const { return opened_; }

 private:
  Geodexer* reader_;
  bool opened_ = false;
};

bool SamePoint(const BinPoint& a, const BinPoint& b) { return a.x == b.x && a.y == b.y; }

// The street needs a block in Lehtola whose first side begins at 100, as the search result is
// dereferenced directly. Taking the smaller end also finds a side numbered downward, such as 148
// to 100. The reference points into town.houses, so the town must outlive it.
const townmap::HouseBlock& FirstBlock(const townmap::GeneratedMap& town, const std::string& street) {
  return *std::find_if(town.houses.begin(), town.houses.end(), [&](const townmap::HouseBlock& b) {
    return b.city == "Lehtola" && b.street == street && std::min(b.range.from1, b.range.to1) == 100;
  });
}

// A result of 1 is expected even for a number without a house. The starting point (-1, -1) differs
// from the (0, 0) expected in that case, so an unwritten point is noticed.
BinPoint Locate(const SampleMap& map, const std::vector<RouteRecord>& records, int32_t number) {
  CHouseLocator locator(map.reader(), records.data(), static_cast<int>(records.size()), number);
  BinPoint point{-1, -1};
  EXPECT_EQ(locator.Locate(point), 1);
  return point;
}

// The locator's wait cursor needs the toolkit: the searches run on the host's UI thread.
void LocateEveryBlocksNumbers();
void LocateByParityFirst();

TEST(HouseLocator, PlacesEveryBlocksNumbersWhereTheGeneratorPutThem) {
  testhost::Host::Run([](testhost::Host&) {}, [](testhost::Host& h) { h.Do(LocateEveryBlocksNumbers); });
}

// 121 lies in the one-sided even block 100..148 of the first record, but only the second
// record has it on a side of its parity: the second wins. 122 stays on the first.
TEST(HouseLocator, ASideOfTheNumbersParityComesFirst) {
  testhost::Host::Run([](testhost::Host&) {}, [](testhost::Host& h) { h.Do(LocateByParityFirst); });
}

void LocateByParityFirst() {
  const townmap::GeneratedMap town = townmap::lehtola();
  SampleMap map;
  ASSERT_TRUE(map.opened());
  const townmap::HouseBlock& evenOnly = FirstBlock(town, "Koivupolku");
  const townmap::HouseBlock& bothSides = FirstBlock(town, "Leppäkatu");
  // The empty second side matters: with odd numbers on this block, 121 would rightly stay on the
  // first record.
  ASSERT_EQ(evenOnly.range, (townmap::HouseRange{100, 148, 0, 0}));
  // The even-only block has to come first, or 121 would reach the other block by mere order.
  const std::vector<RouteRecord> records{map.BlockFeature(evenOnly), map.BlockFeature(bothSides)};
  for (const auto& [number, block] : {std::pair{121, &bothSides}, std::pair{122, &evenOnly}}) {
    const auto spot = townmap::houseAt(town.houses, "Lehtola", block->street, number);
    ASSERT_TRUE(spot);
    const BinPoint point = Locate(map, records, number);
    EXPECT_TRUE(SamePoint(point, spot->point)) << number << ": (" << point.x << ", " << point.y << ")";
  }
}

void LocateEveryBlocksNumbers() {
  const townmap::GeneratedMap town = townmap::lehtola();
  SampleMap map;
  ASSERT_TRUE(map.opened());
  std::map<std::pair<std::string, std::string>, std::vector<const townmap::HouseBlock*>> streets;
  for (const auto& block : town.houses) streets[{block.city, block.street}].push_back(&block);
  ASSERT_GT(streets.size(), 6u);

  int placed = 0;
  for (const auto& [name, blocks] : streets) {
    std::vector<RouteRecord> records;
    // A set, because blocks repeat numbers, such as the 0 of each empty side.
    std::set<int32_t> numbers{0, 1000000};
    for (const auto* block : blocks) {
      records.push_back(map.BlockFeature(*block));
      const auto& r = block->range;
      // For 200, 298, 201, 299 this adds the four ends, then 249 between the ends of the even side
      // and 251 on the odd side. An empty second side adds 0 and 1.
      for (const int32_t n : {r.from1, r.to1, r.from2, r.to2, (r.from1 + r.to1) / 2, (r.from2 + r.to2) / 2 + 1})
        numbers.insert(n);
    }
    for (const int32_t number : numbers) {
      const BinPoint point = Locate(map, records, number);
      const auto spot = townmap::houseAt(town.houses, name.first, name.second, number);
      const BinPoint expected = spot ? spot->point : BinPoint{0, 0};
      EXPECT_TRUE(SamePoint(point, expected))
          << name.first << " " << name.second << " " << number << ": (" << point.x << ", " << point.y << ") for ("
          << expected.x << ", " << expected.y << ")";
      placed += spot ? 1 : 0;
    }
  }
  // Numbers without a house match on (0, 0), so the loop alone could pass without placing one
  // house.
  EXPECT_GT(placed, 100);
}

}  // namespace
