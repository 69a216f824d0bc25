// Resource ids of the program: templates, controls, strings and pictures.
#pragma once

#include "ui/afxres.h"

constexpr UINT IDR_MAINFRAME = 128;

constexpr UINT IDB_START_PORTRAIT = 140;
constexpr UINT IDB_START_LANDSCAPE = 141;
constexpr UINT IDB_MESSAGE_BACK = 1530;
constexpr UINT IDB_YES_UP = 876;
constexpr UINT IDB_YES_DOWN = 877;
constexpr UINT IDB_NO_UP = 878;
constexpr UINT IDB_NO_DOWN = 879;

constexpr UINT IDD_MESSAGE = 293;
constexpr int IDC_MESSAGE_PICTURE = 1530;
constexpr int IDC_MESSAGE_TEXT = 1533;
constexpr int IDC_MESSAGE_EXTRA1 = 1525;
constexpr int IDC_MESSAGE_EXTRA2 = 1526;
constexpr int IDC_MESSAGE_EXTRA3 = 1527;
constexpr int IDC_MESSAGE_EXTRA4 = 1528;

// The program's resource tables, for AfxSetResources.
extern const AfxResourceSet kavioResources;
