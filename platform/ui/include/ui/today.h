// The home screen's item protocol: the record the home screen keeps for each item, the
// messages it sends to an item's window, and the watermark request an item sends back.
#pragma once

#include "platform/file.h"
#include "platform/library.h"
#include "platform/types.h"
#include "ui/win32.h"

constexpr int MAX_ITEMNAME = 32;

enum TODAYLISTITEMTYPE { tlitOwnerInfo = 0, tlitAppointments, tlitMail, tlitTasks, tlitCustom, tlitNil };

// One item of the home screen. The home screen fills it from the item's registry key
// (the key's name, "Enabled", "Flags" as the option flags word, "DLL") before it calls
// the item; the item writes its height (cyp).
struct TODAYLISTITEM {
  TCHAR szName[MAX_ITEMNAME];
  TODAYLISTITEMTYPE tlit;
  DWORD dwOrder;
  DWORD cyp;
  BOOL fEnabled;
  BOOL fOptions;
  DWORD grfFlags;
  TCHAR szDLLPath[MAX_PATH];
  HINSTANCE hinstDLL;
  HWND hwndCustom;
  BOOL fSizeOnDraw;
  BYTE* prgbCachedData;
  DWORD cbCachedData;
};

// Sent by the home screen to an item's window; lParam is the item's record.
constexpr UINT WM_TODAYCUSTOM_CLEARCACHE = WM_USER + 242;
// Returns TRUE when the item wants to be sized (cyp) and redrawn.
constexpr UINT WM_TODAYCUSTOM_QUERYREFRESHCACHE = WM_USER + 243;

// Sent by an item to its parent, the home screen, with lParam a TODAYDRAWWATERMARKINFO:
// the home screen paints its background into that DC and rectangle.
constexpr UINT TODAYM_DRAWWATERMARK = WM_USER + 101;
struct TODAYDRAWWATERMARKINFO {
  HDC hdc;
  RECT rc;
  HWND hwnd;
};

// The entries an item module exports, bound by name (240 and 241 on the handheld).
using InitializeCustomItemFn = HWND (*)(TODAYLISTITEM* item, HWND parent);
using CustomItemOptionsDlgProcFn = DLGPROC;
