// The device's registry calls over the layer's one registry file (platform/profile.h).
//
// A key is a section of the file: HKEY_CURRENT_USER "Software\Brisel\Kavio\Settings" is the
// section "[Software\Brisel\Kavio\Settings]" that the program's profile calls use, and
// HKEY_LOCAL_MACHINE keys are sections under the prefix "HKLM\" ("[HKLM\Software\...]").
// Key and value names compare without regard to letter case. Every write applies its one
// change to the file as it is now (read again under an exclusive lock on its folder), so
// that two processes sharing the file never undo each other's values.
#pragma once

#include "platform/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002)))

// Results: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE and
// ERROR_INVALID_PARAMETER (platform/types.h), and these two.
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// ERROR_SUCCESS and the key in *result, or ERROR_FILE_NOT_FOUND when the key (a section of
// the file) does not exist. `options` and `sam` are accepted and ignored.
LONG RegOpenKeyEx(HKEY key, LPCTSTR subKey, DWORD options, REGSAM sam, PHKEY result);
// Opens the key, creating it (an empty section) when missing; *disposition (optional) tells
// which. ERROR_ACCESS_DENIED when the file cannot be written.
LONG RegCreateKeyEx(HKEY key, LPCTSTR subKey, DWORD reserved, LPTSTR className, DWORD options, REGSAM sam,
                    void* security, PHKEY result, DWORD* disposition);
// The name of subkey `index`, the subkeys in name order (case-insensitive); *nameLength is
// the buffer's size in characters on entry and the name's length on return.
// ERROR_NO_MORE_ITEMS past the last; ERROR_MORE_DATA when the name does not fit.
LONG RegEnumKeyEx(HKEY key, DWORD index, LPTSTR name, DWORD* nameLength, DWORD* reserved, LPTSTR className,
                  DWORD* classLength, void* lastWriteTime);
// A value: *type, and up to *dataSize bytes into data (REG_SZ as UTF-16 with its
// terminator). *dataSize becomes the value's size. ERROR_MORE_DATA when the buffer is too
// small (nothing copied), ERROR_FILE_NOT_FOUND for a missing value. A null data only asks
// for the size and type.
LONG RegQueryValueEx(HKEY key, LPCTSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
// Writes a value of REG_DWORD (4 bytes), REG_SZ or REG_BINARY. ERROR_ACCESS_DENIED when
// the file cannot be written (the value stays as it was).
LONG RegSetValueEx(HKEY key, LPCTSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
// ERROR_SUCCESS, or ERROR_INVALID_HANDLE for a key that is not open.
LONG RegCloseKey(HKEY key);
