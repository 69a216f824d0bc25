// The conditions met along a search path: a singly linked list in
// descending order of identifier, then of kind, without duplicates, whose
// entries come from the search's allocator.
#pragma once

#include <cstdint>

namespace pathwerk {

struct ConditionEntry {
  uint32_t identifier;
  uint32_t kind;
  ConditionEntry* next;
};

// The search's allocator: size bytes, or null when its budget is spent.
using SearchAllocFn = void* (*)(void* context, int32_t size);

// Inserts {identifier, kind} into *list: 0, or -128 when the allocator fails.
int32_t ConditionListInsert(SearchAllocFn alloc, void* context, uint32_t identifier, uint32_t kind,
                            ConditionEntry** list);

// Whether two lists hold the same entries.
bool conditionListsEqual(const ConditionEntry* a, const ConditionEntry* b);

}  // namespace pathwerk
