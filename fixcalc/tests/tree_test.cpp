/*
 * Checks a height-balanced binary tree whose nodes are embedded in the caller's records. Most
 * tests are typed and run once with long records, which keep a parent link, and once with short
 * ones, which do not. A Harness owns the records and the tree that links them, and expectSound
 * compares the tree with its invariants. The tree carries a cursor, a path from a sentinel down to
 * a record or a gap; searches and insertions set it, and stepping and DeleteCurrent start from it,
 * so the order of calls matters. The expected results read 1 for found or done, 0 for none, -1 for
 * a refused hint or a failed check, -2 for bad arguments and -128 for a damaged tree. Fixed shapes
 * come first, then random sequences against a model, then argument errors and deliberate damage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <type_traits>
#include <vector>

#include "../bti_internal.h"
#include "fixcalc.h"

namespace {

struct LongRecord {
  // The node has to stay the first member, because the harness casts between record and node
  // pointers.
  FcBtiNode node;
  int32_t key;
};

// A short node may be followed directly by the caller's fields: the guard
// sits where a long node keeps its parent link and must never change.
struct ShortRecord {
  FcBtiShortNode node;
  uint64_t guard;
  int32_t key;
};
// If padding moved the guard away from the parent's offset, a stray parent write into a short
// record would go unnoticed.
static_assert(offsetof(ShortRecord, guard) == offsetof(FcBtiNode, parent));
constexpr uint64_t kGuard = 0x5a5a'1234'a5a5'4321ULL;

// The context is the key's offset in the record, as the map reader does it.
int32_t compareKeys(const void* a, const void* b, uintptr_t keyOffset) {
  // The keys are copied out by byte offset, so one function serves both record layouts.
  int32_t keyA;
  int32_t keyB;
  std::memcpy(&keyA, static_cast<const char*>(a) + keyOffset, sizeof keyA);
  std::memcpy(&keyB, static_cast<const char*>(b) + keyOffset, sizeof keyB);
  // Yields -1, 0 or 1. Subtracting the keys could overflow, for example with INT32_MIN and 1.
  return (keyA > keyB) - (keyA < keyB);
}

int cursorDepth(const FcBti& tree) { return fixcalc::bti::cursorDepth(tree); }

// A tree over records[k] with key k (stable storage), long or short.
template <class Record>
struct Harness {
  static constexpr bool kShort = std::is_same_v<Record, ShortRecord>;

  FcBti tree{};
  std::vector<Record> records;

  // Records for keys 0 to keyCount - 1 are made up front but not inserted. The vector must not be
  // resized afterwards, since the tree holds addresses of its elements.
  explicit Harness(int keyCount) : records(static_cast<size_t>(keyCount)) {
    for (int key = 0; key < keyCount; ++key) records[key] = make(key);
    // The context handed to compareKeys is the key's offset, which differs between the two record
    // types. The last argument 1 asks for a tree without parent links.
    EXPECT_EQ(FcBtiInit(&tree, compareKeys, offsetof(Record, key), kShort ? 1 : 0), 1);
  }

  static Record make(int key) {
    Record record{};
    record.key = key;
    if constexpr (kShort) record.guard = kGuard;
    return record;
  }

  // The index equals the key, so this holds only for 0 to keyCount - 1 and while nobody has
  // changed the record's key.
  FcBtiNode* node(int key) { return reinterpret_cast<FcBtiNode*>(&records[key]); }
  static FcBtiNode* nodeOf(Record& record) { return reinterpret_cast<FcBtiNode*>(&record); }
  // A null node maps to -1. The harness keys start at 0, so -1 can stand for "no record" in the
  // expected values.
  static int keyOf(const FcBtiNode* node) { return node == nullptr ? -1 : reinterpret_cast<const Record*>(node)->key; }

  // Returns 0 when the record went in, 1 when an equal one was already there and -1 when the hint
  // was refused. The closing 1 in the call is what permits insertion.
  int32_t insert(int key, int32_t hint = 0) {
    FcBtiNode* out = nullptr;
    return FcBtiFindForce(&tree, node(key), hint, &out, 1);
  }

  // Walks with the tree's own cursor and leaves it past the greatest record, so a test that cares
  // about the position must set it again afterwards.
  std::vector<int> inOrder() {
    std::vector<int> keys;
    FcBtiNode* node = nullptr;
    // An error code ends the loop just as 0 does; the list then comes out short and the caller's
    // comparison fails.
    for (int32_t more = FcBtiLeast(&tree, &node); more == 1; more = FcBtiNext(&tree, &node)) {
      keys.push_back(keyOf(node));
    }
    return keys;
  }

  // The whole-tree invariants; the guard words of short records included.
  void expectSound(size_t expectedCount) {
    // On a sound tree the check returns the measured height, so this also compares the stored
    // height with the real one.
    EXPECT_EQ(FcBtiVerifyBalance(&tree), tree.height);
    EXPECT_EQ(FcBtiVerifySort(&tree), 1);
    EXPECT_EQ(FcBtiNNodes(&tree), static_cast<int32_t>(expectedCount));
    if constexpr (kShort) {
      // Looks at the records that were not inserted as well. A failed ASSERT leaves only this
      // function, not the calling test.
      for (const Record& record : records) ASSERT_EQ(record.guard, kGuard);
    }
  }
};

using RecordTypes = ::testing::Types<LongRecord, ShortRecord>;
template <class Record>
class BtiTyped : public ::testing::Test {};
TYPED_TEST_SUITE(BtiTyped, RecordTypes);

TYPED_TEST(BtiTyped, FirstInsertionBecomesTheRoot) {
  Harness<TypeParam> h(4);
  FcBtiNode* out = nullptr;
  // The result is 0 although the call succeeded, because it tells whether an equal record existed
  // before.
  EXPECT_EQ(FcBtiFindForce(&h.tree, h.node(2), 0, &out, 1), 0);
  EXPECT_EQ(out, h.node(2));
  EXPECT_EQ(h.tree.root, h.node(2));
  EXPECT_EQ(h.tree.count, 1);
  EXPECT_EQ(h.tree.height, 1);
  FcBtiNode* current = nullptr;
  EXPECT_EQ(FcBtiCurrent(&h.tree, &current), 1);
  EXPECT_EQ(current, h.node(2));
  h.expectSound(1);
}

// The first three lists run in parallel, one entry per visited node; finishDepths grows
// separately, with each finish call.
struct DumpLog {
  std::vector<int> keys, depths, balances, finishDepths;
};

template <class Record>
void recordVisit(FcBtiNode* node, int32_t depth, uintptr_t context) {
  // The context is an integer that carries the log's address, so the log must outlive the dump.
  auto* log = reinterpret_cast<DumpLog*>(context);
  log->keys.push_back(Harness<Record>::keyOf(node));
  log->depths.push_back(depth);
  log->balances.push_back(node->balance);
}

void recordFinish(int32_t depth, uintptr_t context) {
  reinterpret_cast<DumpLog*>(context)->finishDepths.push_back(depth);
}

// Ascending keys lean the tree to the right and force rotations. After 1, 2, 3 the root is 2; 5
// lifts 4 above 3 and 5; 6 makes 4 the root; 7 lifts 6 above 5 and 7. The result is 4 over 2 and 6
// over the odd keys, seven nodes filling height 3.
TYPED_TEST(BtiTyped, AscendingInsertionsGiveAPerfectTreeWithThePathOnTheNewNode) {
  Harness<TypeParam> h(8);
  for (int key = 1; key <= 7; ++key) {
    ASSERT_EQ(h.insert(key), 0);
    // The rotations must leave the cursor leading from the root to the new node.
    EXPECT_EQ(FcBtiVerifyPath(&h.tree, h.node(key), 0), 1) << "after inserting " << key;
  }
  EXPECT_EQ(h.tree.height, 3);
  h.expectSound(7);

  DumpLog log;
  EXPECT_EQ(FcBtiDump(&h.tree, recordVisit<TypeParam>, recordFinish, reinterpret_cast<uintptr_t>(&log)), 1);
  EXPECT_EQ(log.keys, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(log.depths, (std::vector<int>{2, 1, 2, 0, 2, 1, 2}));
  EXPECT_EQ(log.balances, std::vector<int>(7, 0));
  // One right spine ends below each node without a right child.
  EXPECT_EQ(log.finishDepths, (std::vector<int>{3, 3, 3, 3}));
}

TYPED_TEST(BtiTyped, FindingAnEqualRecordReturnsTheMemberAndInsertsNothing) {
  Harness<TypeParam> h(10);
  for (int key : {5, 2, 8}) h.insert(key);
  // The twin has the same key but another address, so the test can tell whether the member or the
  // probe comes back.
  TypeParam twin = Harness<TypeParam>::make(5);
  FcBtiNode* out = nullptr;
  EXPECT_EQ(FcBtiFindForce(&h.tree, &twin, 0, &out, 1), 1);
  EXPECT_EQ(out, h.node(5));
  EXPECT_EQ(h.tree.count, 3);

  TypeParam absent = Harness<TypeParam>::make(6);
  // With the last argument 0 a miss only searches: nothing is linked, out becomes null and the
  // cursor stays in the gap.
  EXPECT_EQ(FcBtiFindForce(&h.tree, &absent, 0, &out, 0), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(FcBtiVerifyPath(&h.tree, &absent, 0), 1);  // in the gap where 6 would go
  EXPECT_EQ(h.tree.count, 3);
}

TYPED_TEST(BtiTyped, BoundsAndTheirEnds) {
  Harness<TypeParam> h(50);
  for (int key : {10, 20, 30}) h.insert(key);
  enum Op { kGe, kGt, kLe, kLt };
  struct Case {
    Op op;
    int probe;
    int32_t result;
    int key;           // -1: none
    int afterReverse;  // key that the opposite step then yields
  };
  // With 10, 20 and 30 in the tree, kGe 25 yields 30 and the step back yields 20. kGt 30 finds
  // nothing but leaves the cursor past the end, so the step back yields 30.
  const Case cases[] = {
      {kGe, 20, 1, 20, 10}, {kGt, 20, 1, 30, 20}, {kLe, 20, 1, 20, 30}, {kLt, 20, 1, 10, 20},
      {kGe, 25, 1, 30, 20}, {kLe, 25, 1, 20, 30}, {kGe, 5, 1, 10, -1},  {kLe, 40, 1, 30, -1},
      {kGt, 30, 0, -1, 30}, {kGe, 35, 0, -1, 30}, {kLe, 5, 0, -1, 10},  {kLt, 10, 0, -1, 10},
  };
  for (const Case& c : cases) {
    TypeParam probe = Harness<TypeParam>::make(c.probe);
    // Starts at a record that is not in the tree, with key 0. A call that finds nothing must set
    // out to null, or keyOf would give 0 instead of -1.
    FcBtiNode* out = h.node(0);
    int32_t result = c.op == kGe   ? FcBtiLeastGe(&h.tree, &probe, &out)
                     : c.op == kGt ? FcBtiLeastGt(&h.tree, &probe, &out)
                     : c.op == kLe ? FcBtiGreatestLe(&h.tree, &probe, &out)
                                   : FcBtiGreatestLt(&h.tree, &probe, &out);
    SCOPED_TRACE(::testing::Message() << "op " << c.op << " probe " << c.probe);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Harness<TypeParam>::keyOf(out), c.key);
    // Upper bounds (kLe, kLt) are followed by a step forward, lower bounds by a step back, so each
    // case crosses the probe's position.
    bool forward = c.op == kLe || c.op == kLt;
    int32_t back = forward ? FcBtiNext(&h.tree, &out) : FcBtiPrevious(&h.tree, &out);
    EXPECT_EQ(back, c.afterReverse < 0 ? 0 : 1);
    EXPECT_EQ(Harness<TypeParam>::keyOf(out), c.afterReverse);
  }
}

TYPED_TEST(BtiTyped, HintsAcceptOnlyRecordsBeyondTheEdge) {
  struct Case {
    int32_t hint;
    int key;
    int32_t result;
  };
  // Hint 1 claims the key lies above the greatest member, hint -1 below the least. Equality with
  // the edge is refused too: 30 with hint 1 gives -1, not 1.
  const Case cases[] = {{1, 40, 0}, {1, 25, -1}, {1, 30, -1}, {-1, 5, 0}, {-1, 15, -1}, {-1, 10, -1}};
  for (const Case& c : cases) {
    // Each case gets a fresh tree, because an accepted record would move the edge for the next
    // one.
    Harness<TypeParam> h(50);
    for (int key : {20, 10, 30}) h.insert(key);
    TypeParam probe = Harness<TypeParam>::make(20);
    FcBtiNode* out = nullptr;
    // Puts the cursor on 20, so that a refused hint can be shown to leave it there.
    ASSERT_EQ(FcBtiFindForce(&h.tree, &probe, 0, &out, 0), 1);
    SCOPED_TRACE(::testing::Message() << "hint " << c.hint << " key " << c.key);
    EXPECT_EQ(FcBtiFindForce(&h.tree, h.node(c.key), c.hint, &out, 1), c.result);
    if (c.result == 0) {
      EXPECT_EQ(out, h.node(c.key));
      EXPECT_EQ(FcBtiVerifyPath(&h.tree, h.node(c.key), 0), 1);
      h.expectSound(4);
    } else {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(FcBtiVerifyPath(&h.tree, &probe, 0), 1);  // cursor untouched
      EXPECT_EQ(h.inOrder(), (std::vector<int>{10, 20, 30}));
    }
  }
}

TYPED_TEST(BtiTyped, DeleteWithoutProbeDrainsInAscendingOrder) {
  constexpr int kKeys = 500;
  Harness<TypeParam> h(kKeys);
  std::vector<int> order(kKeys);
  std::iota(order.begin(), order.end(), 0);
  // The fixed seed makes a failure repeatable with the same library.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (int key : order) ASSERT_EQ(h.insert(key), 0);
  h.expectSound(kKeys);
  for (int key = 0; key < kKeys; ++key) {
    FcBtiNode* out = nullptr;
    // Without a probe the deletion takes the least record, so the keys must come out as 0, 1, 2
    // and so on, whatever the insertion order was.
    ASSERT_EQ(FcBtiDelete(&h.tree, nullptr, &out), 1);
    ASSERT_EQ(out, h.node(key));
    // Balance 2 marks a removed node. It lies outside the -1 to 1 of a height-balanced member, so
    // a later MakeCurrent can tell the record is gone.
    EXPECT_EQ(out->balance, 2);
  }
  FcBtiNode* out = h.node(0);
  EXPECT_EQ(FcBtiDelete(&h.tree, nullptr, &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(h.tree.height, 0);
  EXPECT_EQ(h.tree.root, nullptr);
  h.expectSound(0);
}

TYPED_TEST(BtiTyped, MakeCurrentAcceptsOnlyMembers) {
  Harness<TypeParam> h(40);
  for (int key = 0; key < 30; ++key) h.insert(key);
  FcBtiNode* out = nullptr;
  for (int key : {0, 13, 29, 15}) {
    ASSERT_EQ(FcBtiMakeCurrent(&h.tree, h.node(key)), 1);
    EXPECT_EQ(FcBtiCurrent(&h.tree, &out), 1);
    EXPECT_EQ(out, h.node(key));
    EXPECT_EQ(FcBtiVerifyPath(&h.tree, h.node(key), 0), 1);
  }

  FcBtiMakeCurrent(&h.tree, h.node(7));
  ASSERT_EQ(FcBtiDeleteCurrent(&h.tree), 1);
  // Parks the cursor on 20 before the two refused calls, so the check below can show that they did
  // not move it.
  FcBtiMakeCurrent(&h.tree, h.node(20));
  EXPECT_EQ(FcBtiMakeCurrent(&h.tree, h.node(7)), 0);  // removed: balance 2
  // A record outside the tree that compares equal to a member.
  TypeParam twin = Harness<TypeParam>::make(12);
  // The twin's node is zeroed, so it lacks the mark 2 of a removed record, and key 12 is a member.
  // Comparing keys alone would wrongly accept it.
  EXPECT_EQ(FcBtiMakeCurrent(&h.tree, Harness<TypeParam>::nodeOf(twin)), 0);
  EXPECT_EQ(FcBtiVerifyPath(&h.tree, h.node(20), 0), 1);  // previous path kept
  h.expectSound(29);
}

TYPED_TEST(BtiTyped, MoveRedirectsTheLinksToTheCopy) {
  struct Case {
    bool cursorOnOld;
    int32_t compareWithNew;
  };
  for (Case c : {Case{true, 0}, Case{false, 0}, Case{false, 1}}) {
    SCOPED_TRACE(::testing::Message() << "cursor on old " << c.cursorOnOld << " flag " << c.compareWithNew);
    Harness<TypeParam> h(32);
    // 31 ascending keys fill five levels, which puts 15 at the root, 7 below it, and 0 and 30
    // among the leaves.
    for (int key = 0; key < 31; ++key) h.insert(key);
    for (int moved : {15, 7, 0, 30}) {  // the root, inner nodes and leaves
      auto copy = std::make_unique<TypeParam>();
      // The whole record is copied first, links and balance included; Move then only has to
      // redirect what points at the old address.
      std::memcpy(copy.get(), &h.records[moved], sizeof(TypeParam));
      FcBtiNode* newNode = Harness<TypeParam>::nodeOf(*copy);
      if (c.cursorOnOld) {
        ASSERT_EQ(FcBtiMakeCurrent(&h.tree, h.node(moved)), 1);
      } else {
        FcBtiNode* out;
        // The cursor goes to key 0, by way of 15 and 7. Moving those still touches the path
        // although the cursor is elsewhere, while moving 30 does not; for key 0 the cursor is on
        // the old record after all.
        FcBtiLeast(&h.tree, &out);
      }
      ASSERT_EQ(FcBtiMove(&h.tree, h.node(moved), newNode, c.compareWithNew), 1);
      // The old memory is dead now: a leftover link to it would break the order.
      h.records[moved] = Harness<TypeParam>::make(-1000);
      TypeParam probe = Harness<TypeParam>::make(moved);
      FcBtiNode* found = nullptr;
      EXPECT_EQ(FcBtiFindForce(&h.tree, &probe, 0, &found, 0), 1);
      EXPECT_EQ(found, newNode);
      EXPECT_EQ(FcBtiVerifyBalance(&h.tree), h.tree.height);
      EXPECT_EQ(FcBtiVerifySort(&h.tree), 1);
      if (!Harness<TypeParam>::kShort) {
        EXPECT_EQ(FcBtiMakeCurrent(&h.tree, newNode), 1);
      }
      // Put the original back so that the next round starts from the records.
      std::memcpy(&h.records[moved], copy.get(), sizeof(TypeParam));
      // The links are redirected back before copy goes out of scope; otherwise the tree would
      // point into freed memory.
      ASSERT_EQ(FcBtiMove(&h.tree, newNode, h.node(moved), 1), 1);
    }
    h.expectSound(31);
  }
}

TYPED_TEST(BtiTyped, MoveRejectsRecordsOutsideTheTree) {
  Harness<TypeParam> h(10);
  for (int key = 0; key < 6; ++key) h.insert(key);
  TypeParam stranger = Harness<TypeParam>::make(3);  // equal key, not a member
  TypeParam target{};
  FcBtiNode* strangerNode = Harness<TypeParam>::nodeOf(stranger);
  FcBtiNode* targetNode = Harness<TypeParam>::nodeOf(target);
  FcBtiMakeCurrent(&h.tree, h.node(5));
  // The key 3 is a member's, so the refusal has to rest on the record's identity. The cursor on 5
  // must survive it.
  EXPECT_EQ(FcBtiMove(&h.tree, strangerNode, targetNode, 0), -2);
  EXPECT_EQ(FcBtiVerifyPath(&h.tree, h.node(5), 0), 1);
  EXPECT_EQ(FcBtiMove(&h.tree, nullptr, targetNode, 0), -2);
  EXPECT_EQ(FcBtiMove(&h.tree, h.node(1), nullptr, 0), -2);
  // Two null pointers count as nothing to move and succeed, unlike a single null.
  EXPECT_EQ(FcBtiMove(&h.tree, nullptr, nullptr, 0), 1);
  h.expectSound(6);
}

// Random insertions, removals and cursor moves against std::multiset. Keys
// are unique in the tree (an equal record is found, not inserted), so the
// multiset holds each key at most once.
template <class Record>
void runRandomSequence(uint32_t seed, int keyCount, int operations) {
  Harness<Record> h(keyCount);
  std::multiset<int> model;
  std::mt19937 rng(seed);
  auto keyOf = Harness<Record>::keyOf;
  // Gives the next greater key or -1. It also works for a key that is absent, which expectGapOf
  // and the walk below rely on.
  auto successor = [&](int key) {
    auto it = model.upper_bound(key);
    return it == model.end() ? -1 : *it;
  };
  auto predecessor = [&](int key) {
    auto it = model.lower_bound(key);
    return it == model.begin() ? -1 : *std::prev(it);
  };
  // After a removal the cursor is in the gap where the record stood.
  auto expectGapOf = [&](int removed) {
    // The removed record's memory and key remain valid, so it can still serve as the probe for its
    // own gap.
    EXPECT_EQ(FcBtiVerifyPath(&h.tree, h.node(removed), 0), 1);
    FcBtiNode* out = nullptr;
    int next = successor(removed);
    // Next and then Previous must jump over the gap. After removing 20 from 10, 20, 30 they give
    // 30 and then 10. If nothing follows, the cursor stops past the end and Previous gives the
    // greatest key.
    EXPECT_EQ(FcBtiNext(&h.tree, &out), next < 0 ? 0 : 1);
    EXPECT_EQ(keyOf(out), next);
    EXPECT_EQ(FcBtiPrevious(&h.tree, &out), predecessor(removed) < 0 ? 0 : 1);
    EXPECT_EQ(keyOf(out), predecessor(removed));
  };

  for (int op = 0; op < operations; ++op) {
    int key = static_cast<int>(rng() % static_cast<uint32_t>(keyCount));
    Record probe = Harness<Record>::make(key);
    FcBtiNode* out = nullptr;
    // Taken from the model before the tree is touched, since the expected results depend on the
    // state before the call.
    bool present = model.count(key) != 0;
    SCOPED_TRACE(::testing::Message() << "seed " << seed << " op " << op << " key " << key);
    // Two of the eight cases insert and three can remove. An additional rng() draw anywhere in the
    // loop changes all later operations of a seed.
    switch (rng() % 8) {
      case 0:
      case 1: {  // insert, sometimes with a hint
        int32_t hint = rng() % 4 == 0 ? (rng() % 2 ? 1 : -1) : 0;
        int32_t expected = present ? 1 : 0;
        // The refusal overrides "present": a key already in the tree cannot lie beyond its edge,
        // so a hinted insertion never expects 1. On an empty tree either hint is accepted.
        if (hint > 0 && !model.empty() && key <= *model.rbegin()) expected = -1;
        if (hint < 0 && !model.empty() && key >= *model.begin()) expected = -1;
        ASSERT_EQ(FcBtiFindForce(&h.tree, h.node(key), hint, &out, 1), expected);
        // Both 0 and 1 return this same record, because the member with this key, if there is one,
        // is records[key] itself.
        if (expected >= 0) {
          EXPECT_EQ(out, h.node(key));
          EXPECT_EQ(FcBtiVerifyPath(&h.tree, h.node(key), 0), 1);
        }
        if (expected == 0) model.insert(key);
        break;
      }
      case 2: {  // delete by an equal probe record
        ASSERT_EQ(FcBtiDelete(&h.tree, &probe, &out), present ? 1 : 0);
        if (present) {
          EXPECT_EQ(out, h.node(key));
          EXPECT_EQ(h.node(key)->balance, 2);
          model.erase(key);
          expectGapOf(key);
        }
        break;
      }
      case 3: {  // DeleteCurrent after MakeCurrent
        if (!present) {
          EXPECT_EQ(FcBtiMakeCurrent(&h.tree, h.node(key)), 0);  // removed or never inserted
          break;
        }
        ASSERT_EQ(FcBtiMakeCurrent(&h.tree, h.node(key)), 1);
        ASSERT_EQ(FcBtiDeleteCurrent(&h.tree), 1);
        // The second call has no record to remove, and it must not move the cursor, as expectGapOf
        // still starts from the gap.
        EXPECT_EQ(FcBtiDeleteCurrent(&h.tree), 0);  // now in a gap
        model.erase(key);
        expectGapOf(key);
        break;
      }
      case 4: {  // priority-queue take, or removal of the record at the cursor
        if (rng() % 2 == 0) {
          ASSERT_EQ(FcBtiDelete(&h.tree, nullptr, &out), model.empty() ? 0 : 1);
          if (!model.empty()) {
            int least = *model.begin();
            EXPECT_EQ(keyOf(out), least);
            model.erase(model.begin());
            expectGapOf(least);
          }
        } else if (present) {
          ASSERT_EQ(FcBtiFindForce(&h.tree, &probe, 0, &out, 0), 1);
          // Unlike case 2, the argument is the member itself and the search has already put the
          // cursor on it.
          ASSERT_EQ(FcBtiDelete(&h.tree, h.node(key), &out), 1);
          EXPECT_EQ(out, h.node(key));
          model.erase(key);
          expectGapOf(key);
        }
        break;
      }
      case 5: {  // the four bounds
        // The entry before ge is the greatest smaller key, the entry before gt the greatest not
        // above. With 10, 20, 30 and key 20: ge is 20, gt is 30, greatestLe is 20 and greatestLt
        // is 10.
        auto ge = model.lower_bound(key);
        auto gt = model.upper_bound(key);
        int leastGe = ge == model.end() ? -1 : *ge;
        int leastGt = gt == model.end() ? -1 : *gt;
        int greatestLe = gt == model.begin() ? -1 : *std::prev(gt);
        int greatestLt = ge == model.begin() ? -1 : *std::prev(ge);
        EXPECT_EQ(FcBtiLeastGe(&h.tree, &probe, &out), leastGe < 0 ? 0 : 1);
        EXPECT_EQ(keyOf(out), leastGe);
        EXPECT_EQ(FcBtiLeastGt(&h.tree, &probe, &out), leastGt < 0 ? 0 : 1);
        EXPECT_EQ(keyOf(out), leastGt);
        EXPECT_EQ(FcBtiGreatestLe(&h.tree, &probe, &out), greatestLe < 0 ? 0 : 1);
        EXPECT_EQ(keyOf(out), greatestLe);
        EXPECT_EQ(FcBtiGreatestLt(&h.tree, &probe, &out), greatestLt < 0 ? 0 : 1);
        EXPECT_EQ(keyOf(out), greatestLt);
        // The last of the four calls decides where the cursor stands; without a result there is no
        // record to check it against.
        if (greatestLt >= 0) {
          EXPECT_EQ(FcBtiVerifyPath(&h.tree, h.node(greatestLt), 0), 1);
        }
        break;
      }
      case 6: {  // a short walk from a searched position
        bool forward = rng() % 2 == 0;
        int32_t found = FcBtiFindForce(&h.tree, &probe, 0, &out, 0);
        EXPECT_EQ(found, present ? 1 : 0);
        EXPECT_EQ(FcBtiVerifyPath(&h.tree, &probe, 0), 1);
        // Starts from the key even if it is absent: the search left the cursor in the gap, and the
        // model's successor and predecessor treat that position alike.
        int expected = key;
        for (int stepCount = 0; stepCount < 4; ++stepCount) {
          expected = expected < 0 ? -1 : forward ? successor(expected) : predecessor(expected);
          EXPECT_EQ(forward ? FcBtiNext(&h.tree, &out) : FcBtiPrevious(&h.tree, &out), expected < 0 ? 0 : 1);
          EXPECT_EQ(keyOf(out), expected);
          if (expected < 0) break;
        }
        break;
      }
      default: {  // the ends
        int32_t result = rng() % 2 ? FcBtiLeast(&h.tree, &out) : FcBtiGreatest(&h.tree, &out);
        EXPECT_EQ(result, model.empty() ? 0 : 1);
        if (!model.empty()) {
          EXPECT_TRUE(keyOf(out) == *model.begin() || keyOf(out) == *model.rbegin());
        }
        break;
      }
    }
    // The full check visits the whole tree, so it runs only now and then and after the last
    // operation. Its walk moves the cursor, which is harmless because each case sets its own
    // position first.
    if (op % 64 == 0 || op == operations - 1) {
      h.expectSound(model.size());
      ASSERT_EQ(h.inOrder(), std::vector<int>(model.begin(), model.end()));
    }
    // EXPECT failures and failed ASSERTs inside helpers do not end this function. Once tree and
    // model disagree, later operations would only add follow-up failures.
    if (::testing::Test::HasFailure()) return;
  }
}

TYPED_TEST(BtiTyped, RandomSequencesMatchAMultiset) {
  runRandomSequence<TypeParam>(1, 40, 6000);    // small: the tree often runs empty
  runRandomSequence<TypeParam>(2, 600, 20000);  // deeper trees
}

TEST(BtiParentLinks, SetShortRoundTripRebuildsEveryParentLink) {
  Harness<LongRecord> h(200);
  // 37 shares no factor with 200, so the even numbers map to 100 different even keys in mixed
  // order: 0, 74, 148, 22 and so on.
  for (int key = 0; key < 200; key += 2) h.insert((key * 37) % 200);
  size_t count = static_cast<size_t>(h.tree.count);
  EXPECT_EQ(FcBtiSetShort(&h.tree, 1), 1);
  EXPECT_EQ(h.tree.parentLinks, 0);
  // Every parent field now points at the harness, which is no record, so a link that SetShort
  // failed to rebuild cannot pass by keeping its old value.
  for (LongRecord& record : h.records) record.node.parent = reinterpret_cast<FcBtiNode*>(&h);
  EXPECT_EQ(FcBtiSetShort(&h.tree, 0), 1);
  EXPECT_EQ(h.tree.parentLinks, 1);
  h.expectSound(count);  // VerifyBalance and VerifySort check the parent links
  // inOrder finishes before the loop body runs, so MakeCurrent cannot disturb its walk.
  for (int key : h.inOrder()) ASSERT_EQ(FcBtiMakeCurrent(&h.tree, h.node(key)), 1);
  EXPECT_EQ(FcBtiSetShort(&h.tree, 0), 1);  // already long: nothing to do
}

TEST(BtiParentLinks, VerifyFunctionsSeeBrokenLinksAndBalances) {
  Harness<LongRecord> h(20);
  for (int key = 0; key < 15; ++key) h.insert(key);
  FcBtiNode* leaf = h.node(0);
  FcBtiNode* originalParent = leaf->parent;
  // Key 0 is a leaf below 1, and 14 is the leaf at the far right. Only the upward link is wrong;
  // the child links still describe a sound tree.
  leaf->parent = h.node(14);
  EXPECT_EQ(FcBtiVerifyBalance(&h.tree), -1);
  EXPECT_EQ(FcBtiVerifySort(&h.tree), 0);
  EXPECT_EQ(FcBtiMakeCurrent(&h.tree, leaf), 0);  // the parent does not hold it
  // Each damage is undone before the next, so that a check reacts to one fault at a time.
  leaf->parent = originalParent;
  leaf->balance = 1;
  EXPECT_EQ(FcBtiVerifyBalance(&h.tree), -1);
  leaf->balance = 0;
  // The links and balances stay valid, but the order now reads 2, 1, 0, 3, which only the sort
  // check looks at.
  std::swap(reinterpret_cast<LongRecord*>(h.node(0))->key, reinterpret_cast<LongRecord*>(h.node(2))->key);
  EXPECT_EQ(FcBtiVerifySort(&h.tree), 0);
}

TEST(BtiArguments, BadRootRecordsAndNullArgumentsChangeNothing) {
  Harness<LongRecord> h(8);
  for (int key = 0; key < 5; ++key) h.insert(key);
  FcBtiNode* out = nullptr;
  EXPECT_EQ(FcBtiInit(nullptr, compareKeys, 0, 0), -2);
  EXPECT_EQ(FcBtiInit(&h.tree, nullptr, 0, 0), -2);
  EXPECT_EQ(h.tree.count, 5);  // the failed Init left the tree alone

  const struct {
    const char* what;
    // Receives the copied tree and the byte address of its sentinel. The lambdas capture nothing,
    // so they convert to plain function pointers.
    void (*spoil)(FcBti&, char*);
  } spoilers[] = {
      {"sentinel node", [](FcBti& t, char*) { t.sentinel.node = t.root; }},
      {"sentinel direction", [](FcBti& t, char*) { t.sentinel.direction = 0; }},
      {"cursor below the sentinel",
       [](FcBti& t, char* s) { t.cursor = reinterpret_cast<FcBtiPathEntry*>(s - sizeof(FcBtiPathEntry)); }},
      {"cursor between entries", [](FcBti& t, char* s) { t.cursor = reinterpret_cast<FcBtiPathEntry*>(s + 8); }},
      {"cursor past the path",
       [](FcBti& t, char* s) {
         // The sentinel takes one entry and the path follows it, so an offset of
         // FC_BTI_PATH_LENGTH + 1 entries is the first position past the end.
         t.cursor = reinterpret_cast<FcBtiPathEntry*>(s + (FC_BTI_PATH_LENGTH + 1) * sizeof(FcBtiPathEntry));
       }},
  };
  for (const auto& spoiler : spoilers) {
    SCOPED_TRACE(spoiler.what);
    FcBti spoilt = h.tree;
    // The copied cursor still points into h.tree. Without this line each spoilt tree would be
    // refused for its cursor, and the sentinel cases would prove nothing.
    spoilt.cursor = &spoilt.sentinel;
    spoiler.spoil(spoilt, reinterpret_cast<char*>(&spoilt.sentinel));
    EXPECT_EQ(FcBtiFindForce(&spoilt, h.node(6), 0, &out, 1), -2);
    EXPECT_EQ(FcBtiLeast(&spoilt, &out), -2);
    EXPECT_EQ(FcBtiNext(&spoilt, &out), -2);
    EXPECT_EQ(FcBtiDelete(&spoilt, nullptr, &out), -2);
    EXPECT_EQ(FcBtiNNodes(&spoilt), -2);
    EXPECT_EQ(FcBtiVerifyBalance(&spoilt), -2);
    // The copy shares its nodes with h.tree, so a call that went ahead despite the damage would
    // alter both trees.
    EXPECT_EQ(spoilt.root, h.tree.root);
    EXPECT_EQ(spoilt.count, 5);
    EXPECT_EQ(spoilt.height, h.tree.height);
  }
  EXPECT_EQ(FcBtiNNodes(nullptr), -2);

  LongRecord probe = Harness<LongRecord>::make(2);
  EXPECT_EQ(FcBtiFindForce(&h.tree, nullptr, 0, &out, 1), -2);
  EXPECT_EQ(FcBtiLeast(&h.tree, nullptr), -2);
  EXPECT_EQ(FcBtiCurrent(&h.tree, nullptr), -2);
  EXPECT_EQ(FcBtiLeastGe(&h.tree, nullptr, &out), -2);
  EXPECT_EQ(FcBtiGreatestLt(&h.tree, &probe, nullptr), -2);
  EXPECT_EQ(FcBtiMakeCurrent(&h.tree, nullptr), -2);
  EXPECT_EQ(FcBtiVerifyPath(&h.tree, &probe, 2), -2);
  EXPECT_EQ(FcBtiDump(&h.tree, nullptr, recordFinish, 0), -2);
  EXPECT_EQ(FcBtiDump(&h.tree, recordVisit<LongRecord>, nullptr, 0), -2);
  EXPECT_EQ(FcBtiFindForce(&h.tree, h.node(6), 0, nullptr, 1), 0);  // out may be null

  // Stepping from the sentinel: nothing on an empty tree, an error otherwise.
  h.tree.cursor = &h.tree.sentinel;
  EXPECT_EQ(FcBtiNext(&h.tree, &out), -2);
  // With a null node the path check accepts a cursor at the sentinel.
  EXPECT_EQ(FcBtiVerifyPath(&h.tree, nullptr, 0), 1);
  Harness<LongRecord> empty(1);
  EXPECT_EQ(FcBtiPrevious(&empty.tree, &out), 0);
  EXPECT_EQ(FcBtiLeast(&empty.tree, &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(FcBtiVerifyBalance(&empty.tree), 0);
}

TEST(BtiInconsistency, DamagedTreesAreCountedAndResetTheCursor) {
  auto counted = [] { return fixcalc::bti::inconsistencyCount(); };
  Harness<LongRecord> h(16);
  for (int key = 0; key < 7; ++key) h.insert(key);  // root 3
  FcBtiNode* out = nullptr;

  // The counter outlives a single test, so only differences from this value are compared.
  int64_t before = counted();
  h.tree.count = -1;
  EXPECT_EQ(FcBtiNNodes(&h.tree), -128);
  EXPECT_EQ(counted(), before + 1);
  h.tree.count = 7;

  // A gap left of a node that has a left child.
  ASSERT_EQ(FcBtiMakeCurrent(&h.tree, h.node(3)), 1);
  // Node 3 is the root and has 1 as its left child, so no gap can exist directly left of it.
  h.tree.cursor->direction = -1;
  EXPECT_EQ(FcBtiNext(&h.tree, &out), -128);
  EXPECT_EQ(cursorDepth(h.tree), 0);
  EXPECT_EQ(counted(), before + 2);

  // A path entry that does not lead to the next node.
  ASSERT_EQ(FcBtiMakeCurrent(&h.tree, h.node(0)), 1);
  // Key 0 is reached by going left from the root 3. Direction 1 would lead to 5, so the recorded
  // path contradicts the links.
  h.tree.path[0].direction = 1;
  EXPECT_EQ(FcBtiDeleteCurrent(&h.tree), -128);
  EXPECT_EQ(cursorDepth(h.tree), 0);
  EXPECT_EQ(counted(), before + 3);
  h.expectSound(7);  // nothing was removed

  // A cycle: the descent stops at the end of the path instead of writing past it.
  FcBtiNode* savedLeft = h.node(0)->left;
  h.node(0)->left = h.node(0);
  // -5 is less than the other keys, so the search keeps going left and would circle at node 0
  // without end.
  LongRecord low = Harness<LongRecord>::make(-5);
  EXPECT_EQ(FcBtiFindForce(&h.tree, &low, 0, &out, 1), -128);
  EXPECT_EQ(FcBtiLeast(&h.tree, &out), -128);
  EXPECT_EQ(FcBtiVerifyBalance(&h.tree), -1);
  EXPECT_EQ(cursorDepth(h.tree), 0);
  // The search and Least add one each. VerifyBalance reports the cycle by -1 and does not count
  // it.
  EXPECT_EQ(counted(), before + 5);
  h.node(0)->left = savedLeft;
  h.expectSound(7);
}

TEST(BtiInconsistency, SetShortStopsAtABalanceItsChildrenContradict) {
  Harness<LongRecord> h(8);
  for (int key = 0; key < 3; ++key) h.insert(key);  // root 1, leaves 0 and 2
  ASSERT_EQ(FcBtiSetShort(&h.tree, 1), 1);
  int64_t before = fixcalc::bti::inconsistencyCount();
  // Balance -1 promises a deeper left subtree, but node 2 has no children, so a rebuild that
  // follows the balances meets a contradiction.
  h.node(2)->balance = -1;  // a leaf cannot lean left
  EXPECT_EQ(FcBtiSetShort(&h.tree, 0), -128);
  // The tree stays marked as short after the failure, so half-rebuilt parent links are not taken
  // as valid.
  EXPECT_EQ(h.tree.parentLinks, 0);
  EXPECT_EQ(fixcalc::bti::inconsistencyCount(), before + 1);
}

}  // namespace
