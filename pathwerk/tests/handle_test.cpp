// The route handle: creation, the cost model and the control block.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "condition_list.h"
#include "export_guard.h"
#include "internal_error.h"
#include "node_table.h"
#include "pathwerk.h"
#include "road_grid.h"
#include "route_context.h"

namespace pathwerk_test {
namespace {

TEST(PathwerkHandle, CreateRefusesNullArgumentsAndStartsWithDefaults) {
  Network net(Grid(1, 1));
  RouteContext* ctx = nullptr;
  // A null on either side is refused: the place for the new handle and the reader are both
  // required.
  EXPECT_EQ(PathwerkCreate(nullptr, net.reader()), PATHWERK_ERR_ARGUMENT);
  EXPECT_EQ(PathwerkCreate(&ctx, nullptr), PATHWERK_ERR_ARGUMENT);
  EXPECT_EQ(PathwerkDestroy(nullptr), PATHWERK_ERR_ARGUMENT);

  RouteContext* h = net.ctx();
  EXPECT_EQ(h->magic, PATHWERK_MAGIC);
  // A fresh handle counts one source, the reader it was created with.
  EXPECT_EQ(h->sourceCount, 1);
  EXPECT_EQ(PathwerkScratchSize(h), 0);
  CostModel model;
  ASSERT_EQ(PathwerkGetCostModel(h, &model), 1);
  // The turn costs peak at index 8 and are not mirrored around it: index 5 costs 30000 but index
  // 11 costs 20000, and index 1 costs 2000 against 1000 at index 15. Swapping the two directions
  // would therefore show up here.
  const int32_t defaults[16] = {0,      2000,   6000,  12000, 20000, 30000, 60000, 120000,
                                240000, 120000, 60000, 20000, 10000, 6000,  3000,  1000};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(model.turn[i], defaults[i]) << i;
  RouteControl control;
  // The values below pin the default control block. Other tests lean on them, such as the weight
  // of 125 that must survive a refused block.
  ASSERT_EQ(PathwerkGetControl(h, &control), 1);
  EXPECT_EQ(control.levelTrigger[5], 100);
  EXPECT_EQ(control.levelTrigger[6], -1);
  EXPECT_EQ(control.levelLeave[1], 10);
  EXPECT_EQ(control.heuristicWeight, 125);
  EXPECT_EQ(control.cacheBudget, 0x200000);
  EXPECT_EQ(control.searchBudget, 0x7fffffff);
  EXPECT_EQ(control.sideTest, 1);
  EXPECT_EQ(control.side, 1);
  EXPECT_EQ(control.turnSwitches, 1);
  EXPECT_EQ(control.timeMode, 0);
}

TEST(PathwerkHandle, ControlBlockChecks) {
  Network net(Grid(1, 1));
  RouteContext* h = net.ctx();
  RouteControl base;
  ASSERT_EQ(PathwerkGetControl(h, &base), 1);
  // Each row edits one field of a copy of the defaults, so a refusal can be put down to that
  // field. The rows pair a refused value with its accepted neighbour where there is a limit: a
  // search budget of 110603 fails and 110604 passes, and a weight or cost limit of -1 fails while
  // 0 passes.
  struct Case {
    const char* name;
    void (*edit)(RouteControl&);
    int32_t result;
  } cases[] = {
      {"defaults", [](RouteControl&) {}, 1},
      {"negative weight", [](RouteControl& c) { c.heuristicWeight = -1; }, PATHWERK_ERR_ARGUMENT},
      {"weight 0", [](RouteControl& c) { c.heuristicWeight = 0; }, 1},
      {"search budget below the minimum", [](RouteControl& c) { c.searchBudget = 110603; }, PATHWERK_ERR_ARGUMENT},
      {"search budget at the minimum", [](RouteControl& c) { c.searchBudget = 110604; }, 1},
      {"cache budget 0", [](RouteControl& c) { c.cacheBudget = 0; }, PATHWERK_ERR_ARGUMENT},
      {"negative cost limit", [](RouteControl& c) { c.costLimit = -1; }, PATHWERK_ERR_ARGUMENT},
      {"cost limit 0", [](RouteControl& c) { c.costLimit = 0; }, 1},
  };
  for (const Case& c : cases) {
    RouteControl edited = base;
    c.edit(edited);
    EXPECT_EQ(PathwerkSetControl(h, &edited), c.result) << c.name;
    // Reading the block back shows what the handle really holds: the edited block after a success,
    // or the unchanged base after a refusal. The comparison covers every byte, which works because
    // both blocks began as copies of what the handle returned.
    RouteControl now;
    PathwerkGetControl(h, &now);
    if (c.result == 1)
      EXPECT_EQ(std::memcmp(&now, &edited, sizeof now), 0) << c.name;
    else
      EXPECT_EQ(std::memcmp(&now, &base, sizeof now), 0) << c.name << ": a refused block changed the handle";
    // Restoring the base keeps an accepted edit from leaking into the next row, where a refused
    // block is compared with the base.
    PathwerkSetControl(h, &base);
  }
  EXPECT_EQ(PathwerkSetControl(nullptr, &base), PATHWERK_ERR_ARGUMENT);
  EXPECT_EQ(PathwerkSetControl(h, nullptr), PATHWERK_ERR_ARGUMENT);
}

TEST(PathwerkHandle, CacheBudgetBelowThePinnedBytesKeepsTheOldBlock) {
  Network net(Grid(2, 2));
  RouteContext* h = net.ctx();
  const BinPoint corner{0, 0};
  pathwerk::PinnedTable table;
  int32_t size = 0;
  // Building the table pins its bytes in the cache for as long as the table object holds them. The
  // size reported here is needed for the budget below, so a failed build ends the test.
  ASSERT_EQ(pathwerk::NodeTableBuild(h, RecordRef{QuadixF4(&corner, 1), 0, 0}, &table, &size), 1);
  EXPECT_EQ(PathwerkAnnexLocked(h), size);
  RouteControl control;
  PathwerkGetControl(h, &control);
  // The budget is one byte too small for what is pinned. The weight is changed in the same block
  // to show that a refusal applies none of it, not even fields that are valid by themselves.
  control.cacheBudget = size - 1;
  control.heuristicWeight = 100;
  EXPECT_EQ(PathwerkSetControl(h, &control), PATHWERK_ERR_INTERNAL);
  RouteControl now;
  PathwerkGetControl(h, &now);
  EXPECT_EQ(now.heuristicWeight, 125);
  // Giving up the pin is what lets the same block pass on the second try.
  table.reset();
  EXPECT_EQ(PathwerkSetControl(h, &control), 1);  // nothing pinned: the cache evicts to fit
  EXPECT_EQ(h->cache->budget, size - 1);
}

TEST(PathwerkHandle, TurnTableFollowsTheControlByte) {
  Network net(Grid(1, 1));
  RouteContext* h = net.ctx();
  // The same entry is read before and after the switch, since it differs between the two tables.
  // This shows that setting the control block also refreshes the penalties the handle uses.
  EXPECT_EQ(h->pairingPenalty[2], 0x1555555);  // first table, row 0 column 2
  RouteControl control;
  PathwerkGetControl(h, &control);
  control.turnTable = 1;
  ASSERT_EQ(PathwerkSetControl(h, &control), 1);
  EXPECT_EQ(h->pairingPenalty[2], 1 << 28);
}

TEST(PathwerkHandle, SettersDropTheRouteAndSwitchesAnswer) {
  Network net(Grid(1, 1));
  RouteContext* h = net.ctx();
  // A made-up route stands in for a search result. The handle owns the block from here on, so the
  // test does not free it.
  h->route = static_cast<RouteRecord*>(std::calloc(2, sizeof(RouteRecord)));
  h->routeCount = 2;
  h->routeCost = 77;
  CostModel model;
  PathwerkGetCostModel(h, &model);
  // A negative turn cost is accepted by the setter. A successful set then drops the stored route,
  // whose cost was worked out under the old model, and leaves the route cost at -1.
  model.turn[8] = -1;
  ASSERT_EQ(PathwerkSetCostModel(h, &model), 1);
  EXPECT_EQ(h->route, nullptr);
  EXPECT_EQ(h->routeCount, 0);
  EXPECT_EQ(h->routeCost, -1);
  // The answer is the earlier setting, not the new one: the first call reports the initial 1, and
  // the second reports the 0 that the first call stored.
  EXPECT_EQ(PathwerkAutoConsolidate(h, 0), 1);
  EXPECT_EQ(PathwerkAutoConsolidate(h, 5), 0);
  EXPECT_EQ(PathwerkAutoConsolidate(nullptr, 1), PATHWERK_ERR_ARGUMENT);
  volatile uint8_t stop = 0;
  volatile uint8_t* got = nullptr;
  // The handle keeps the address of the flag, not its value, so the caller's variable has to stay
  // alive while it is set.
  EXPECT_EQ(PathwerkSetAbort(h, &stop), 1);
  EXPECT_EQ(PathwerkGetAbort(h, &got), 1);
  EXPECT_EQ(got, &stop);
  EXPECT_EQ(PathwerkPostMortem(), 0);
}

TEST(PathwerkHandle, EveryExportRefusesAHandleWithoutTheMagicWord) {
  Network net(Grid(1, 1));
  RouteContext* live = net.ctx();
  live->route = static_cast<RouteRecord*>(std::calloc(2, sizeof(RouteRecord)));
  RouteRecord* const route = live->route;
  live->routeCount = 2;
  // A destroyed handle keeps its fields but not its magic word: here they
  // are the live handle's own, so any export that acted on the copy would
  // free or change what the live handle still owns.
  RouteContext destroyed = *live;
  destroyed.magic = 0;
  // The zeroed bytes are viewed as a handle through a cast, so the buffer needs the alignment of
  // the real type.
  alignas(RouteContext) unsigned char zeroed[sizeof(RouteContext)] = {};
  const RouteRecord records[1] = {};
  CostModel model{};
  RouteControl control = pathwerk::kDefaultControl;
  volatile uint8_t* abortFlag = nullptr;
  int32_t count = 0, cost = 0, scale = 0;
  const RouteRecord* got = nullptr;
  LinkConnection links[1];
  RouteRecord out[1];
  NodeIdentity node{};
  const TourLeg* legs = nullptr;
  BinFeatureSearchContext corridor;
  TgxBinFeatureSearchInit(nullptr, &corridor);
  corridor.pointCount = 0;
  FeatureSearchContext degreeCorridor;
  TgxFeatureSearchInit(nullptr, &degreeCorridor);
  degreeCorridor.pointCount = 0;
  // The wrappers reduce exports with different parameters to one call that takes just the handle.
  // The list is written by hand, so a new export is covered only once it has a row here.
  struct Export {
    const char* name;
    std::function<int32_t(RouteContext*)> call;
  } exports[] = {
      {"Destroy", [](RouteContext* h) { return PathwerkDestroy(h); }},
      {"GetCostModel", [&](RouteContext* h) { return PathwerkGetCostModel(h, &model); }},
      {"SetCostModel", [&](RouteContext* h) { return PathwerkSetCostModel(h, &model); }},
      {"GetControl", [&](RouteContext* h) { return PathwerkGetControl(h, &control); }},
      {"SetControl", [&](RouteContext* h) { return PathwerkSetControl(h, &control); }},
      {"ScratchSize", [](RouteContext* h) { return PathwerkScratchSize(h); }},
      {"SetAbort", [](RouteContext* h) { return PathwerkSetAbort(h, nullptr); }},
      {"GetAbort", [&](RouteContext* h) { return PathwerkGetAbort(h, &abortFlag); }},
      {"AutoConsolidate", [](RouteContext* h) { return PathwerkAutoConsolidate(h, 0); }},
      {"Clear", [](RouteContext* h) { return PathwerkClear(h); }},
      {"Find", [&](RouteContext* h) { return PathwerkFind(h, records, 1, records, 1); }},
      {"Retrieve", [&](RouteContext* h) { return PathwerkRetrieve(h, &count, &got); }},
      {"CostScaled", [&](RouteContext* h) { return PathwerkCostScaled(h, &cost, &scale); }},
      {"Cost", [](RouteContext* h) { return PathwerkCost(h); }},
      {"Length", [](RouteContext* h) { return PathwerkLength(h); }},
      {"Consolidate", [](RouteContext* h) { return PathwerkConsolidate(h); }},
      {"AnnexLocked", [](RouteContext* h) { return PathwerkAnnexLocked(h); }},
      {"FeatConnectRadius", [&](RouteContext* h) { return PathwerkFeatConnectRadius(h, records, 1, links, 1, 1, -1); }},
      {"FeatAttributes", [&](RouteContext* h) { return PathwerkFeatAttributes(h, records, nullptr); }},
      {"FeatCoincidentLinks", [&](RouteContext* h) { return PathwerkFeatCoincidentLinks(h, records, 1, 0, out, 1); }},
      {"FeatCoincidentLinksLite",
       [&](RouteContext* h) { return PathwerkFeatCoincidentLinksLite(h, records, 1, 0, out, 1); }},
      {"F1", [&](RouteContext* h) { return PathwerkF1(h, &records[0].ref, 0, 0, 1, 1); }},
      {"F2", [&](RouteContext* h) { return PathwerkF2(h, &node, 0, &node, 0); }},
      {"FindTour", [&](RouteContext* h) { return PathwerkFindTour(h, records, 1, nullptr, 0, records, 1, 0); }},
      {"RetrieveTour", [&](RouteContext* h) { return PathwerkRetrieveTour(h, &legs, &count, &scale); }},
      {"LengthTour", [](RouteContext* h) { return PathwerkLengthTour(h, 0); }},
      {"BinFeatureSearch",
       [&](RouteContext* h) { return TgxBinFeatureSearch(h, &corridor, 0, nullptr, nullptr, &count); }},
      {"FeatureSearch",
       [&](RouteContext* h) { return TgxFeatureSearch(h, &degreeCorridor, 0, nullptr, nullptr, &count); }},
  };
  const struct {
    const char* name;
    RouteContext* handle;
  } handles[] = {{"null", nullptr}, {"zeroed", reinterpret_cast<RouteContext*>(zeroed)}, {"destroyed", &destroyed}};
  // Every export meets all three handles, with Destroy among them, so the check must come before
  // any use of the other fields.
  for (const auto& h : handles)
    for (const Export& e : exports) EXPECT_EQ(e.call(h.handle), PATHWERK_ERR_ARGUMENT) << e.name << " on " << h.name;
  // A refused Retrieve must not write its output. The checks after it confirm that the live handle
  // still owns the same block and can hand it out.
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(live->route, route);
  EXPECT_EQ(live->routeCount, 2);
  EXPECT_EQ(live->flags, destroyed.flags);
  EXPECT_EQ(PathwerkRetrieve(live, &count, &got), 1);
  EXPECT_EQ(got, route);
}

TEST(PathwerkHandle, InternalErrorsAreCountedOnceWithTheSiteOfTheLast) {
  Network net(Grid(1, 1));
  RouteContext* h = net.ctx();
  h->route = static_cast<RouteRecord*>(std::calloc(1, sizeof(RouteRecord)));
  h->routeCount = 1;
  // The negative shift makes reading the cost fail an internal check, even though a route is
  // present.
  h->routeShift = -1;
  // Only the end of the path is compared, because the recorded file name may carry directories
  // that depend on the build. A null path counts as empty and so fails the match.
  auto endsWith = [](const char* path, const std::string& name) {
    const std::string p = path ? path : "";
    return p.size() >= name.size() && p.compare(p.size() - name.size(), name.size(), name) == 0;
  };
  // The counter is not tied to a handle and may already have risen in earlier tests, so only the
  // difference is checked.
  const uint32_t before = pathwerk::internalErrorCount();
  // PathwerkCost passes on the error of the cost it reads: one check failed.
  EXPECT_EQ(PathwerkCost(h), PATHWERK_ERR_INTERNAL);
  EXPECT_EQ(pathwerk::internalErrorCount(), before + 1);
  const pathwerk::InternalErrorSite costSite = pathwerk::lastInternalError();
  EXPECT_TRUE(endsWith(costSite.file, "route_retrieval.cpp")) << costSite.file;
  EXPECT_GT(costSite.line, 0u);

  pathwerk::ConditionEntry* list = nullptr;
  // An allocator that returns null forces the insert to fail. That moves the last recorded site
  // from the retrieval code to the condition list.
  const pathwerk::SearchAllocFn refuse = [](void*, int32_t) -> void* { return nullptr; };
  EXPECT_EQ(pathwerk::ConditionListInsert(refuse, nullptr, 1, 1, &list), PATHWERK_ERR_INTERNAL);
  EXPECT_EQ(pathwerk::internalErrorCount(), before + 2);
  EXPECT_TRUE(endsWith(pathwerk::lastInternalError().file, "condition_list.cpp")) << pathwerk::lastInternalError().file;
  h->routeShift = 0;
}

TEST(PathwerkHandle, TheExportGuardMapsExceptionsAndLeavesTheHandleUsable) {
  Network net(Grid(2, 1));
  RouteContext* h = net.ctx();
  const RouteRecord origin = net.Record(At(0, 0), At(1, 0)), target = net.Record(At(1, 0), At(2, 0));
  // The record count of a normal search is the baseline for every later one. It must be positive,
  // or the repeated comparisons would prove nothing.
  const int32_t records = PathwerkFind(h, &origin, 1, &target, 1);
  ASSERT_GT(records, 0);
  const uint32_t before = pathwerk::internalErrorCount();
  const struct {
    const char* name;
    std::function<int32_t()> body;
    int32_t result;
  } cases[] = {
      {"out of memory", []() -> int32_t { throw std::bad_alloc(); }, PATHWERK_ERR_MEMORY},
      {"anything else", []() -> int32_t { throw std::runtime_error("planted"); }, PATHWERK_ERR_INTERNAL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pathwerk::guardExport(c.body), c.result) << c.name;
    // This search also puts a route in place, so the empty Retrieve after guardHandle can be
    // blamed on the exception and not on a missing route.
    ASSERT_EQ(PathwerkFind(h, &origin, 1, &target, 1), records) << c.name;
    EXPECT_EQ(pathwerk::guardHandle(h, c.body), c.result) << c.name;
    int32_t count = 0;
    const RouteRecord* route = nullptr;
    EXPECT_EQ(PathwerkRetrieve(h, &count, &route), 0) << c.name << ": the route outlived the exception";
    EXPECT_EQ(PathwerkFind(h, &origin, 1, &target, 1), records) << c.name << ": the handle is not usable";
  }
  // Four exceptions were thrown, but the count rises by two: the runtime error is counted once
  // under each guard, and running out of memory is not counted as an internal error.
  EXPECT_EQ(pathwerk::internalErrorCount(), before + 2);
  bool ran = false;
  auto body = [&] {
    ran = true;
    return 1;
  };
  // A bad handle is refused before the body runs, which the untouched flag proves.
  EXPECT_EQ(pathwerk::guardHandle(nullptr, body), PATHWERK_ERR_ARGUMENT);
  EXPECT_FALSE(ran);
}

TEST(PathwerkHandle, EachFindStartsWithShiftZeroAndNeedsAnInterpretation) {
  Network net(Grid(1, 1));
  RouteContext* h = net.ctx();
  h->costShift = 8;  // raised by the overflow retries of an earlier find
  EXPECT_EQ(pathwerk::beginFind(h), 1);
  EXPECT_EQ(h->costShift, 0);
  // With the attribute interpretation cleared, the reader reports the largest 32-bit value as its
  // minimum cost, and beginFind refuses to start although the handle itself is valid.
  ASSERT_EQ(PathwerkAttrClear(net.reader()), 0);
  EXPECT_EQ(fTgxRdrMinCost(net.reader()), 0x7fffffff);
  EXPECT_EQ(pathwerk::beginFind(h), PATHWERK_ERR_ATTRIBUTES);
}

}  // namespace
}  // namespace pathwerk_test
