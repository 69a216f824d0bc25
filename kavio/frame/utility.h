// Free functions that every part of the program uses: text conversion at the 8-bit
// boundary, byte transforms of stored data, number and coordinate formatting, distances
// and headings in map units, searches on the device's stores, the map catalogues, buffer
// helpers, device helpers and small parsers. None keeps state.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include <platform/afx.h>

// The byte transforms of stored data.
#include "scramble.h"
// The scale of map units.
#include "map_units.h"

// --- Text conversion. Narrow text is 8-bit and zero-terminated.

// Each byte widened on its own (Latin-1); terminates; returns the terminator's address.
char16_t* NarrowToWide(const char* narrow, char16_t* wide);
// Characters below 256 become one byte, others their code page 936 bytes ('?' when the
// code page lacks them). The buffer holds `size` bytes; a text that does not fit with its
// terminator is refused: FALSE, and the buffer holds "" (when size > 0).
BOOL WideToNarrow(const char16_t* wide, char* narrow, size_t size);
BOOL CStringToNarrow(const CString& text, char* narrow, size_t size);
// The same conversion into a byte string.
std::string WideToNarrowString(std::u16string_view wide);
void NarrowToCString(const char* narrow, CString& text);
// Copies and terminates; returns the terminator's address.
char16_t* CStringToWide(const CString& text, char16_t* wide);
void UpperCaseInPlace(char* narrow);

// --- Numbers and coordinates.

// Whole part by atoi rules, then the digits after a '.' as a fraction (subtracted when the
// text begins with '-'). Cuts the text in place at the '.' and after those digits.
double ParseDecimal(char* text);
CString FormatDistance(double value);
CString FormatLatitude(double degrees);
CString FormatLongitude(double degrees);
CString FormatOrderedPairKey(int a, int b, LONG value);

// --- Geometry in map units (2^27 units per 180 degrees; the conversions in map_units.h).

using kavio::DegreesFromMapUnits;
using kavio::kDegreesPerMapUnit;
using kavio::kMapUnitsPerDegree;
using kavio::MapUnitsFromDegrees;

// A point in degrees to map units, each rounded half away from zero; FALSE for a point
// outside the world (|lon| > 180 or |lat| > 90), whose units could overflow.
BOOL PointToMapUnits(double lon, double lat, POINT& point);
LONG MapDistance(LONG x0, LONG y0, LONG x1, LONG y1);
LONG DegreeDistance(double lon0, double lat0, double lon1, double lat1);
// The square of half-side radiusMetres around (x, y), its corners kept inside 32 bits.
void BoxAroundPoint(LONG x, LONG y, LONG radiusMetres, POINT& low, POINT& high);
void DegreeBoxAroundPoint(double lon, double lat, LONG radiusMetres, double& lon0, double& lat0, double& lon1,
                          double& lat1);
// 0 toward +y, clockwise toward +x; degrees in [0, 360) unless `radians`. Equal points: 0.
double HeadingBetweenPoints(LONG x0, LONG y0, LONG x1, LONG y1, BOOL radians);
BOOL IsOppositeHeading(double first, double second);
BOOL IsInServiceArea(LONG x, LONG y);

// --- Files on the device's stores.

// "\" + name of each storage card (a top-level folder with the temporary and directory
// attributes), in the order listed.
std::vector<CString> StorageCardRoots();
// Searches the storage cards (by name), then with includeMainStore the main store; in
// each root its folder and its "My Documents" folder; appends folder + file name.
void FindFilesOnStorage(std::vector<CString>& found, LPCTSTR pattern, BOOL includeMainStore);
BOOL FileExistsOnStorage(LPCTSTR pattern);
constexpr int kMaxMapsAtPoint = 16;
// Names ("x.tgx") of the maps whose catalogue rectangle holds the point, at most 16.
int FindMapsAtPoint(double lon, double lat, std::vector<CString>& names);

// --- Buffers (malloc'ed) and device.

constexpr size_t kWorkBufferSmall = 250;
constexpr size_t kWorkBufferLarge = 2500;
// Frees *buffer and allocates size + 5 bytes; on failure shows "Insufficient memory",
// leaves *buffer null and returns 0.
BOOL ReallocBuffer(char** buffer, size_t size);
// Frees the three and allocates 250, 2500 and 2500 bytes; on failure all three are null.
BOOL AllocWorkBuffers(char** small, char** large1, char** large2);
void FreeWorkBuffers(char** small, char** large1, char** large2);
BOOL KeepAwakeOnExternalPower();
void ApplyShellScreenMode(HWND window);

// --- Small parsers ('!'-separated texts).

BOOL IsHouseNumberText(const char* text);
BOOL SplitAtHash(const CString& text, CString& left, CString& right);
// "head!x1!y1!x2!y2...": appends the pairs; `text` becomes "head".
void ParseNumberPairs(CString& text, std::vector<LONG>& xs, std::vector<LONG>& ys);
void AccumulateDeltas(LONG* xs, LONG* ys, int count);
void ApplyOrigin(LONG* xs, LONG* ys, int count, POINT origin);
BOOL ParseThreeNumbers(const CString& text, LONG& a, LONG& b, LONG& c);
BOOL ParseFourNumbers(const CString& text, LONG& first, LONG rest[3]);
// Each entry "name!number"; names is optional. An empty entry gives -1.
void ParseNameNumberList(const std::vector<CString>& entries, std::vector<CString>* names, std::vector<LONG>& numbers);

constexpr int kMaxTrafficIncidents = 99;
constexpr int kMaxTrafficExtras = 32;
struct TrafficExtra {
  CString text1;
  CString text2;
  POINT point;
};
// Incident records "f1|f2|f3|f4|f5|a,b|lat|lon\r\n", then extra records
// "text1!text2!lat!lon\r\n"; no field reaches past its record's "\r\n". Returns the
// incident count.
int ParseTrafficIncidents(std::string_view text, std::vector<CString>& incidentTexts,
                          std::vector<POINT>& incidentPoints, std::vector<TrafficExtra>& extras);
