/*
 * Maps each rule text to one entry that holds its own copy of the text and the parsed rules. A
 * lookup scans the newest entries of a recency list, then asks the tree; a hit moves to the front
 * of the list. A miss takes an unused or evicted entry, copies the text, files the entry in list
 * and tree, then parses. List and tree hold the same entries, so both must change together.
 */
#include "rule_table.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "parser.h"

namespace rulomat {

namespace {

// Orders by length before bytes, so "B" sorts before "AA". The bytes are compared at equal length,
// which keeps memcmp inside both texts.
int32_t compareEntries(const void* a, const void* b, uintptr_t /*context*/) {
  const auto* probe = static_cast<const RulRuleEntry*>(a);
  const auto* entry = static_cast<const RulRuleEntry*>(b);
  if (probe->length != entry->length) return probe->length < entry->length ? -1 : 1;
  return std::memcmp(probe->text, entry->text, static_cast<size_t>(probe->length));
}

// The entry must be in the list: one with both links null is taken for the sole member, and the
// list becomes empty.
void unlinkRecent(RulRuleTable* table, RulRuleEntry* entry) {
  if (entry->newer != nullptr)
    entry->newer->older = entry->older;
  else
    table->newest = entry->older;
  if (entry->older != nullptr)
    entry->older->newer = entry->newer;
  else
    table->oldest = entry->newer;
  entry->newer = entry->older = nullptr;
}

void pushRecent(RulRuleTable* table, RulRuleEntry* entry) {
  entry->newer = nullptr;
  entry->older = table->newest;
  if (table->newest != nullptr) table->newest->newer = entry;
  table->newest = entry;
  if (table->oldest == nullptr) table->oldest = entry;
}

// The inline area is part of the entry, so free() is reserved for text held in an allocation of
// its own.
void releaseText(RulRuleEntry* entry) {
  if (entry->text != nullptr && entry->text != entry->inlineText) std::free(const_cast<char*>(entry->text));
  entry->text = nullptr;
}

// Looks at no more than recentCount entries, newest first; a count of 0 skips the scan.
RulRuleEntry* findRecent(RulRuleTable* table, const char* text, int32_t length) {
  int32_t searched = 0;
  for (RulRuleEntry* entry = table->newest; entry != nullptr && searched < table->recentCount;
       entry = entry->older, ++searched) {
    if (entry->length == length && std::memcmp(entry->text, text, static_cast<size_t>(length)) == 0) return entry;
  }
  return nullptr;
}

RulRuleEntry* findInTree(RulRuleTable* table, const char* text, int32_t length) {
  // Length and text are the two fields compareEntries reads, so the probe needs nothing else.
  RulRuleEntry probe{};
  probe.length = length;
  probe.text = text;
  FcBtiNode* found = nullptr;
  if (FcBtiFindForce(&table->tree, &probe, 0, &found, 0) == 1) return reinterpret_cast<RulRuleEntry*>(found);
  return nullptr;
}

// An unused entry, or the least recently used one taken out of the tree with
// its rules given back to the pool.
RulRuleEntry* takeEntry(RulRuleTable* table) {
  if (table->used < table->capacity) return &table->entries[table->used++];
  RulRuleEntry* victim = table->oldest;
  unlinkRecent(table, victim);
  // The entry leaves the tree while it still has the text and length it was filed under, because
  // compareEntries reads both.
  FcBtiDelete(&table->tree, victim, nullptr);
  releaseText(victim);
  parserFreeTree(table->pool, victim->rules);
  victim->rules = nullptr;
  return victim;
}

}  // namespace

int32_t ruleTableCreate(RulRecordPool* pool, int32_t capacity, int32_t recentCount, RulRuleTable** out) {
  if (pool == nullptr || capacity < 2 || recentCount < 0 || out == nullptr) return RUL_ERR_ARGUMENT;
  *out = nullptr;
  auto* table = new (std::nothrow) RulRuleTable{};
  if (table == nullptr) return RUL_ERR_MEMORY;
  // The trailing parentheses zero the entries, so links, text and rules start out null.
  table->entries = new (std::nothrow) RulRuleEntry[static_cast<size_t>(capacity)]();
  if (table->entries == nullptr) {
    delete table;
    return RUL_ERR_MEMORY;
  }
  table->pool = pool;
  table->capacity = capacity;
  table->recentCount = recentCount;
  if (FcBtiInit(&table->tree, compareEntries, 0, 1) != 1) {
    delete[] table->entries;
    delete table;
    return RUL_ERR_TREE;
  }
  *out = table;
  return RUL_OK;
}

// The pool is not destroyed here and must still exist when freeRules is true. With false, the rule
// records stay with the pool.
int32_t ruleTableDestroy(RulRuleTable* table, bool freeRules) {
  if (table == nullptr) return RUL_ERR_ARGUMENT;
  for (int32_t i = 0; i < table->used; ++i) {
    RulRuleEntry* entry = &table->entries[i];
    releaseText(entry);
    if (freeRules) parserFreeTree(table->pool, entry->rules);
  }
  delete[] table->entries;
  delete table;
  return RUL_OK;
}

int32_t ruleTableLookup(const char* text, int32_t length, RulRuleEntry** out, RulRuleTable* table) {
  if (text == nullptr || length <= 0 || out == nullptr || table == nullptr) return RUL_ERR_ARGUMENT;
  *out = nullptr;
  RulRuleEntry* entry = findRecent(table, text, length);
  if (entry == nullptr) entry = findInTree(table, text, length);
  if (entry != nullptr) {
    // Unlinking and pushing again makes the entry the newest, which puts it last in line for
    // eviction.
    unlinkRecent(table, entry);
    pushRecent(table, entry);
    *out = entry;
    return RUL_OK;
  }

  // Allocate the long text first so that a failure leaves the table intact.
  char* ownText = nullptr;
  // The ending zero byte needs room too: 63 characters fit inline, 64 get an allocation.
  if (length >= kInlineTextSize) {
    ownText = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (ownText == nullptr) return RUL_ERR_MEMORY;
  }
  entry = takeEntry(table);
  entry->length = length;
  if (ownText != nullptr) {
    std::memcpy(ownText, text, static_cast<size_t>(length));
    ownText[length] = '\0';
    entry->inlineText[0] = '\0';
    entry->text = ownText;
  } else {
    std::memcpy(entry->inlineText, text, static_cast<size_t>(length));
    entry->inlineText[length] = '\0';
    entry->text = entry->inlineText;
  }
  pushRecent(table, entry);
  FcBtiNode* inserted = nullptr;
  // Text and length must be set by now, since the tree places the entry by them.
  FcBtiFindForce(&table->tree, entry, 0, &inserted, 1);

  // Records the parse takes are collected on the live list so that a text
  // without valid rules gives them all back.
  recordPoolForgetLive(table->pool);
  RulNode* rules = nullptr;
  // A failed parse still leaves the entry in the table with null rules, so asking again for the
  // same bad text is a hit and not another parse.
  if (parseRuleText(entry->text, length, &rules, table->pool) != 1) {
    recordPoolReleaseLive(table->pool);
    rules = nullptr;
  }
  // The kept rules must leave the live list, or a later failed parse would give them back as well.
  recordPoolForgetLive(table->pool);
  entry->rules = rules;
  *out = entry;
  return RUL_OK;
}

}  // namespace rulomat
