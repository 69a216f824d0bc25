// Files and folders by device path (see device_paths.h): CFile, wildcard search,
// attributes, delete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/cstring.h"

using ULONGLONG = uint64_t;
using LONGLONG = int64_t;

constexpr DWORD MAX_PATH = 260;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;  // with DIRECTORY: a storage card
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  TCHAR cFileName[MAX_PATH];
};

// The pattern's last component may hold '*' and '?' ("*.*" matches every name); letter
// case is ignored. Matches come in name order, folders and files alike, without "." and
// "..". At the root the storage cards carry TEMPORARY|DIRECTORY, and the layer's own
// files (the profile, the instance lock) are not listed.
HANDLE FindFirstFile(LPCTSTR pattern, WIN32_FIND_DATA* data);
BOOL FindNextFile(HANDLE search, WIN32_FIND_DATA* data);
BOOL FindClose(HANDLE search);

DWORD GetFileAttributes(LPCTSTR path);
BOOL DeleteFile(LPCTSTR path);
BOOL CreateDirectory(LPCTSTR path, void* securityAttributes = nullptr);
BOOL RemoveDirectory(LPCTSTR path);
BOOL MoveFile(LPCTSTR from, LPCTSTR to);

namespace platform {
// '*' and '?' against a name, ignoring letter case.
bool WildcardMatch(std::u16string_view pattern, std::u16string_view name);

// Opens a host file only when it is a regular file: a named pipe, folder, device or socket
// in a data file's place would block the open or the reads for good, or read as endless
// bytes. The open does not wait and the type is read from the open descriptor, so nothing
// can be swapped in between; the descriptor returned blocks as usual and is closed on exec.
// -1 with errno set when it fails; EACCES for what is not a regular file.
int OpenRegularFile(const char* hostPath, int flags, unsigned mode = 0600);
// The whole of a regular host file, opened as above; nothing with errno set when it cannot be
// opened or read, or holds more than `maxBytes` (EFBIG, refused by its size before anything
// is read). ENOENT tells a missing file (or a
// dangling link) from one that is there but cannot be read.
std::optional<std::string> ReadRegularFile(const char* hostPath, size_t maxBytes = SIZE_MAX);
}  // namespace platform

class CFileException {
 public:
  enum Cause {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };
  int m_cause = none;
  LONG m_lOsError = 0;
};

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

  CFile() = default;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  virtual ~CFile();

  // Share modes are accepted and not enforced: one program uses these files.
  virtual BOOL Open(LPCTSTR path, UINT flags, CFileException* error = nullptr);
  virtual UINT Read(void* buffer, UINT count);
  // Returns the bytes written; fewer than `count` means the write failed.
  virtual UINT Write(const void* buffer, UINT count);
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual BOOL SetLength(ULONGLONG length);
  virtual void Flush();
  virtual void Close();
  BOOL IsOpen() const { return fd_ >= 0; }
  const CString& GetFilePath() const { return path_; }

 private:
  int fd_ = -1;
  CString path_;
};
