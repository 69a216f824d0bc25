// Map files opened by path or as container members, kept under the handle's
// open-file limit: when the limit is reached the longest-idle file is closed
// and reopened on its next read.
#pragma once

#include <cstdint>

#include "geodex.h"

inline constexpr int kMapFilePathBytes = 264;

struct TgxMapFile {
  char path[kMapFilePathBytes];
  uint16_t idle;
  int32_t sourceNumber;
  int fd;         // -1 while closed
  uint64_t size;  // known once opened
  Geodexer* owner;
  TgxMapFile* next;
  TgxMapFile* previous;
};

namespace geodex {

// Whether a file record can hold the path.
bool mapPathFits(const char* path);
// A new closed file record appended to the handle's list, or null when the
// path is too long or memory is short.
TgxMapFile* addMapFile(Geodexer* handle, const char* path, int32_t sourceNumber);
// Opens the file under the limit: true, or false when it cannot be opened.
bool openMapFile(TgxMapFile* file);
// Closes the file (if open), unlinks and frees its record.
void dropMapFile(TgxMapFile* file);
// The read function of a file source (context: its TgxMapFile).
int32_t readMapFile(void* context, uint32_t offset, uint32_t length, void* buffer, uint32_t zero);

}  // namespace geodex
