// Turns a calculated route (its route records) into direction rows and entry names.
#pragma once

#include <cstdint>
#include <vector>

#include <platform/afx.h>

#include "geodex.h"
#include "navigation/direction_rows.h"
#include "pathwerk.h"

// Attributes of a road as the directions read them from its name attribute.
struct RoadAttributes {
  int kind = kRoadNone;
  int classDigit = 0;
  int speedMph = 5;
  int directionSign = 0;  // '+' 1, '-' -1 from the code's fourth character
  CString name;
};

// The builder's working entry: one per route record at first, merged until every entry
// ends in a real manoeuvre.
struct RouteFeatureRow {
  int32_t entryIndex;
  int32_t rowCount;
  int32_t firstRow;
  double lengthMiles;
  int32_t merged;
  int32_t turn;
  int32_t roadKind;
  int32_t transition;
};

// The distance and the time from the row's start to the destination (the row's own figures
// count from its end).
float MilesFromRowStart(const RouteSegmentRow& row);
int32_t SecondsFromRowStart(const RouteSegmentRow& row);

// The street an entry's name stands for: a roundabout exit's name ("2nd EXIT at KESKUSKATU")
// without the exit that leads onto it.
CString StreetOfEntryName(const CString& name);

class CDirectionsBuilder {
 public:
  CDirectionsBuilder(Geodexer* reader, RouteContext* route, const RouteRecord* records, int recordCount);
  ~CDirectionsBuilder();
  CDirectionsBuilder(const CDirectionsBuilder&) = delete;
  CDirectionsBuilder& operator=(const CDirectionsBuilder&) = delete;

  // ":" followed by the destination's name; the last name becomes "Dest." + this.
  CString destinationLabel;

  // Rows the route needs: each record's point count less one, for records of two or more.
  int CountSegments();
  // Fills rows[0..rowCount) and names (emptied first; one per entry, then the destination
  // text). stops holds 1-based record indices. 1 on success, 0 on failure (rows then unusable).
  int Build(RouteSegmentRow* rows, int rowCount, std::vector<CString>& names, int stopCount, const int* stops);

  // The road's name attribute read into `out`; returns the kind.
  int ReadRoadAttributes(const RouteRecord& record, RoadAttributes& out);
  // The one sign text of kind letter ('B' or 'E') on the record's segments; empty for none
  // or several.
  CString ReadSignText(const RouteRecord& record, char letter);
  // Roads meeting at the point (map units), at most 8.
  int CountRoadsAtPoint(int32_t x, int32_t y);
  // Keep left (7) or right (8) when leaving row L of the record onto row L+1 at a fork,
  // else currentTurn.
  int ForkSide(int recordIndex, const RouteSegmentRow& l, const RouteSegmentRow& next, int currentTurn);

  static BOOL NamesMatch(const CString& a, const CString& b);
  // Puts an interstate and a US route part first: 1 when the name changed.
  static int OrderHighwayName(CString& name);
  static int ClassifyTurn(double h1, double h2);
  static int Transition(int kind, int nextKind);

 private:
  struct NameAttribute {
    CString value;
    CString text;
  };
  struct Connections {
    LinkConnection items[10];
    int count = 0;
  };

  bool AllocateBuffers();
  void FreeBuffers();
  bool ReadNameAttribute(const RouteRecord& record, NameAttribute& out);
  // Segment identifiers of the record, at most 256, copied out of the reader.
  std::vector<RouteRecord> SegmentsOf(const RouteRecord& record);
  Connections ConnectionsAt(const RouteRecord& record, int end);
  // The points of a record, copied; empty for fewer than two.
  std::vector<BinPoint> PointsOf(const RouteRecord& record);

  bool MakeRows(RouteSegmentRow* rows, int rowCount);
  void AddSignTexts();
  int CountRoundaboutExits(const RouteRecord& record);
  void NameRoundaboutExits();
  void MergeSameNames(const RouteSegmentRow* rows);
  void MergeThroughJoints(const RouteSegmentRow* rows);
  void SetTransitions();
  void MergeHighway();
  void ClassifyTurns(const RouteSegmentRow* rows);
  void FoldMerged();
  void RefineTurns(const RouteSegmentRow* rows, int rowCount);
  void NameRamps();
  bool FillRows(RouteSegmentRow* rows, int rowCount);
  static void FillToGo(RouteSegmentRow* rows, int rowCount);
  // Drops merged and empty entries, renumbering the kept ones and their names.
  void Compact();
  void MergeInto(RouteFeatureRow& kept, RouteFeatureRow& merged) const;

  Geodexer* reader_;
  RouteContext* route_;
  const RouteRecord* records_;
  int recordCount_;
  std::vector<int> stops_;
  char* attrCode_ = nullptr;
  char* attrValue_ = nullptr;
  char* attrText_ = nullptr;
  std::vector<RouteFeatureRow> entries_;
  std::vector<CString> names_;
};

// The rows and names of one route as the map view keeps them.
struct DirectionSet {
  std::vector<RouteSegmentRow> rows;  // rowCount + 2 rows, the last two unused
  int rowCount = 0;
  std::vector<CString> names;
  // Frees the rows and names and empties ActiveDirections with them.
  void Free();
};

// Counts, allocates and builds the rows of a route into set (freed first). On failure the
// user has seen why, and set is left free: no rows, count 0, no names.
BOOL BuildDirectionSet(Geodexer* reader, RouteContext* route, const RouteRecord* records, int recordCount,
                       const CString& destinationName, const std::vector<int>& stops, DirectionSet& set);
