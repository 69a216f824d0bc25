// How the plain Win32 handles map onto the layer's objects: an HDC is the address of a
// CDC, an HGDIOBJ the address of a CGdiObject (a CFont, CPen or CBrush). Handles made up by
// callers (a window class's system-colour brush value) are kept but never looked into.
#pragma once

#include "ui/win32.h"

namespace ui {

inline CDC* DcOf(HDC dc) { return reinterpret_cast<CDC*>(dc); }
inline HDC HandleOf(CDC* dc) { return reinterpret_cast<HDC>(dc); }

inline CGdiObject* GdiOf(HGDIOBJ object) { return reinterpret_cast<CGdiObject*>(object); }
inline HGDIOBJ HandleOf(CGdiObject* object) { return reinterpret_cast<HGDIOBJ>(object); }

// The stock object of GetStockObject, or null for an unknown index.
CGdiObject* StockObject(int index);
// True for the stock objects, which DeleteObject leaves alone.
bool IsStockObject(const CGdiObject* object);
// The object of a handle the layer gave out (stock or made by a call), else null.
CGdiObject* KnownGdiObject(HGDIOBJ object);

// The resources of a module instance (its exported "AfxModuleResources"), or the
// program's own for a null instance.
const AfxResourceSet* ResourcesOf(HINSTANCE instance);

}  // namespace ui
