// Sorted condition lists of search paths.
#include "condition_list.h"

#include "internal_error.h"
#include "pathwerk.h"

namespace pathwerk {

namespace {

// Order of entries: descending identifier, then descending kind.
bool before(const ConditionEntry& e, uint32_t identifier, uint32_t kind) {
  // Strict, so the scan stops on an equal entry: for {5, 2} it passes {7, 0} and {5, 3} but not
  // {5, 2}.
  return e.identifier > identifier || (e.identifier == identifier && e.kind > kind);
}

}  // namespace

int32_t ConditionListInsert(SearchAllocFn alloc, void* context, uint32_t identifier, uint32_t kind,
                            ConditionEntry** list) {
  // Holds the link to rewrite, not an entry, so an empty list or a new head needs no special case.
  ConditionEntry** at = list;
  while (*at && before(**at, identifier, kind)) at = &(*at)->next;
  // Tested before allocating, so a duplicate spends none of the allocator's budget.
  if (*at && (*at)->identifier == identifier && (*at)->kind == kind) return 0;
  auto* entry = static_cast<ConditionEntry*>(alloc(context, sizeof(ConditionEntry)));
  if (!entry) return internalError();
  *entry = ConditionEntry{identifier, kind, *at};
  *at = entry;
  return 0;
}

bool conditionListsEqual(const ConditionEntry* a, const ConditionEntry* b) {
  for (; a && b; a = a->next, b = b->next)
    if (a->identifier != b->identifier || a->kind != b->kind) return false;
  // At least one pointer is null here, so they match only when both lists ended together.
  return a == b;
}

}  // namespace pathwerk
