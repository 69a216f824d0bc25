#include "map_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "handle.h"

namespace geodex {

namespace {

void closeFile(TgxMapFile* file) {
  if (file->fd < 0) return;
  close(file->fd);
  file->fd = -1;
  --file->owner->openFiles;
}

// Closes the open file with the largest idle counter (the first of equals).
void closeLongestIdle(Geodexer* handle) {
  TgxMapFile* victim = nullptr;
  for (TgxMapFile* f = handle->files; f; f = f->next)
    if (f->fd >= 0 && (!victim || f->idle > victim->idle)) victim = f;
  if (victim) closeFile(victim);
}

// Every open file has waited one more use; this one was just used.
void markUsed(TgxMapFile* file) {
  for (TgxMapFile* f = file->owner->files; f; f = f->next)
    if (f->fd >= 0 && f->idle < UINT16_MAX) ++f->idle;
  file->idle = 0;
}

}  // namespace

bool mapPathFits(const char* path) { return std::strlen(path) < kMapFilePathBytes; }

TgxMapFile* addMapFile(Geodexer* handle, const char* path, int32_t sourceNumber) {
  if (!mapPathFits(path)) return nullptr;
  auto* file = static_cast<TgxMapFile*>(std::calloc(1, sizeof(TgxMapFile)));
  if (!file) return nullptr;
  std::strcpy(file->path, path);
  file->fd = -1;
  file->sourceNumber = sourceNumber;
  file->owner = handle;
  TgxMapFile** tail = &handle->files;
  while (*tail) {
    file->previous = *tail;
    tail = &(*tail)->next;
  }
  *tail = file;
  return file;
}

bool openMapFile(TgxMapFile* file) {
  if (file->fd >= 0) return true;
  Geodexer* handle = file->owner;
  if (handle->openFiles >= handle->fileLimit) closeLongestIdle(handle);
  // The open does not wait: a named pipe in the map's place would hold it for good. What is
  // not a regular file is refused on the descriptor, so nothing is swapped in between.
  const int fd = open(file->path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, O_RDONLY) != 0) {
    close(fd);
    return false;
  }
  posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  file->fd = fd;
  file->size = static_cast<uint64_t>(st.st_size);
  ++handle->openFiles;
  markUsed(file);
  return true;
}

void dropMapFile(TgxMapFile* file) {
  closeFile(file);
  if (file->previous)
    file->previous->next = file->next;
  else
    file->owner->files = file->next;
  if (file->next) file->next->previous = file->previous;
  std::free(file);
}

int32_t readMapFile(void* context, uint32_t offset, uint32_t length, void* buffer, uint32_t) {
  auto* file = static_cast<TgxMapFile*>(context);
  if (file->fd < 0 && !openMapFile(file)) return 0;
  if (file->idle != 0) markUsed(file);
  const uint32_t wanted = length > INT32_MAX ? INT32_MAX : length;
  uint32_t done = 0;
  while (done < wanted) {
    const ssize_t got = pread(file->fd, static_cast<uint8_t*>(buffer) + done, wanted - done, off_t{offset} + done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  return static_cast<int32_t>(done);
}

}  // namespace geodex
