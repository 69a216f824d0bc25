/*
 * Geodex memory arena and record caches.
 *
 * The arena is a boundary-tag allocator over caller-given buffers with a
 * best-fit free tree, a least-recently-used list of allocated blocks, lock
 * and use counts per block, and per-block eviction callbacks. The record
 * caches are ordered trees of entries that live in arena blocks and leave
 * the arena through their cache's callback when it needs room.
 *
 * Arena results: 1 or a count for success; TGX_ARENA_BAD_ARGUMENT (-202) for
 * a null arena or a pointer that is not a payload of the arena;
 * TGX_ARENA_BUSY (-203) when a use or lock count is in the way or at its
 * limit; TGX_ARENA_NOT_ALLOCATED (-204); TGX_ARENA_CALLBACK_FAILED (-206).
 * Nothing here takes a lock: an arena belongs to one thread at a time.
 */
#ifndef GEODEX_ARENA_H
#define GEODEX_ARENA_H

#include <stddef.h>
#include <stdint.h>

#include "fixcalc.h"

#ifndef GEODEX_API
#if defined(GEODEX_BUILD)
#define GEODEX_API __attribute__((visibility("default")))
#else
#define GEODEX_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define TGX_ARENA_BAD_ARGUMENT (-202)
#define TGX_ARENA_BUSY (-203)
#define TGX_ARENA_NOT_ALLOCATED (-204)
#define TGX_ARENA_CALLBACK_FAILED (-206)

typedef struct TgxArena TgxArena;

/* Eviction callback of an arena block. The arena calls fn(payload, NULL,
 * context) when it wants the block gone; a cache's own callback also serves
 * insertion (a NULL) and moves (both set). Negative means failure. */
typedef int32_t (*TgxEvictFn)(void* a, void* b, uintptr_t context);

/* The callback object that a block refers to; it must outlive the block. */
typedef struct TgxEvictCallback {
  TgxEvictFn fn;
  uintptr_t context;
} TgxEvictCallback;

/* ---- Memory arena ------------------------------------------------------- */

/* A new arena made in buffer, or NULL when buffer is NULL or fewer than 512
 * usable bytes remain after alignment. */
GEODEX_API TgxArena* TgxTagT1(void* buffer, uint32_t bytes);
/* 1 after adding buffer as further arena memory; -202 for a NULL argument or
 * a buffer too small to use; -203 when the arena's region table is full. */
GEODEX_API int32_t TgxTagT2(TgxArena* arena, void* buffer, uint32_t bytes);
/* A payload of bytes evictable through callback (use 1, lock 0), or NULL. */
GEODEX_API void* TgxTagT3(TgxArena* arena, uint32_t bytes, const TgxEvictCallback* callback);
/* A locked payload of bytes without callback (use 1, lock 1), or NULL; word
 * is kept in the block and never called. */
GEODEX_API void* TgxTagT4(TgxArena* arena, uint32_t bytes, uint32_t word);
/* 1 after freeing the block (through its callback when it has one); 0 when
 * it is already free; -203 when used twice or locked; -206 callback failed. */
GEODEX_API int32_t TgxTagT5(TgxArena* arena, void* payload);
/* The new lock count after locking the block; -203 at 65535; -204 when free. */
GEODEX_API int32_t TgxTagT6(TgxArena* arena, void* payload);
/* The new use count after adding a user; -203 at 65535; -204 when free. */
GEODEX_API int32_t TgxTagT7(TgxArena* arena, void* payload);
/* The new lock count after unlocking; -203 when not locked; -204 when free. */
GEODEX_API int32_t TgxTagT8(TgxArena* arena, void* payload);
/* The new use count after dropping a user; -203 at 1; -204 when free. */
GEODEX_API int32_t TgxTagT9(TgxArena* arena, void* payload);
/* 1 after moving the block to the newest (where 1) or oldest (where -1) end
 * of the LRU list; -202 for another where; -204 when free. */
GEODEX_API int32_t TgxTagT10(TgxArena* arena, void* payload, int32_t where);
/* The result of freeing the least recently used evictable block, or 0 when
 * no block can go. */
GEODEX_API int32_t TgxTagT11(TgxArena* arena);
/* 1 after clearing the block's callback; 0 when free; -203 when used twice
 * or locked. */
GEODEX_API int32_t TgxTagT12(TgxArena* arena, void* payload);
/* The bytes of all blocks whose lock count is 0 (free and evictable). */
GEODEX_API int32_t TgxTagT13(TgxArena* arena);

/* ---- Record caches ------------------------------------------------------ */

/* A keyed cache of arena blocks. Embed it or get one from TgxTcT1. Its
 * entries begin with an FcBtiNode; the key fields follow. */
typedef struct TgxCacheHeader {
  TgxArena* arena;
  TgxEvictCallback evict; /* context: the header itself unless given */
  FcBti tree;
} TgxCacheHeader;

/* The tree's initialisation result (1); -1 when header, arena, callback or
 * compare is NULL. A context of 0 makes the header the callback context. */
GEODEX_API int32_t tcHdrInitLocal(TgxCacheHeader* header, TgxArena* arena, TgxEvictFn callback, FcCompare compare,
                                  uintptr_t context);
/* A cache header taken locked from the arena and initialised, or NULL. */
GEODEX_API TgxCacheHeader* TgxTcT1(TgxArena* arena, TgxEvictFn callback, FcCompare compare, uintptr_t context);
/* A new entry: entryHeader (headerBytes) followed by the part at source,
 * length bytes once decoded; compressed parts are inflated. NULL when the
 * arena has no room, the part is damaged or the key is already cached. */
GEODEX_API void* TgxTcT2(TgxCacheHeader* cache, const uint8_t* entryHeader, uint32_t headerBytes, const uint8_t* source,
                         int32_t compressed, uint32_t storedLength, uint32_t length);
/* The entry equal to key (an entry header), made most recently used; or NULL. */
GEODEX_API void* TgxTcT3(TgxCacheHeader* cache, const void* key);

#ifdef __cplusplus
}
#endif

#endif /* GEODEX_ARENA_H */
