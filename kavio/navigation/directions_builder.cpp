// The pipeline that turns route records into direction rows: rows and entries first, then
// passes that merge entries until each ends in a real manoeuvre, then the rows' entry data.
#include "navigation/directions_builder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "frame/message_box.h"
#include "frame/utility.h"

namespace {

// The second factor turns kilometres into miles.
constexpr double kMilesPerMapUnit = 0.00014901161193847656 * 0.621371192237334;
// About 30 metres.
constexpr double kShortRowMiles = 0.01864;
// Transitions between the road kinds of an entry and the next (see Transition).
constexpr int kHighwayToHighway = 101;
// The three codes from 101 to here must stay contiguous, because LeavesHighway tests them as a
// range.
constexpr int kHighwayToStreet = 103;
constexpr int kLinkOntoHighway = 104;
constexpr int kLinkToLink = 106;
constexpr int kStreetToStreet = 107;
constexpr int kLastTransition = 110;
// Row fields hold indices in 16 bits, so 32767 is the highest.
constexpr int kMaxRowIndex = std::numeric_limits<int16_t>::max();
const char16_t kSignMark[] = u"$$S$$";
constexpr int kSignMarkLength = 5;

bool IsShort(const RouteSegmentRow& row) { return row.lengthMiles <= kShortRowMiles; }

// The name before the sign mark, and the sign part from the mark on.
CString CutAtSign(const CString& name, CString* signPart = nullptr) {
  // "I-95$$S$$Exit 4" splits into "I-95" and "$$S$$Exit 4". The mark stays with the sign part, so
  // that it can be appended to another name unchanged.
  const int mark = name.Find(kSignMark);
  if (signPart) *signPart = mark >= 0 ? name.Mid(mark) : CString();
  return mark >= 0 ? name.Left(mark) : name;
}

bool LeavesHighway(int transition) { return transition >= kHighwayToHighway && transition <= kHighwayToStreet; }

}  // namespace

ActiveDirectionsRecord ActiveDirections;

// Only borrows the rows: their owner must call Clear when it frees them. Reading starts again at
// the first row.
void ActiveDirectionsRecord::Set(const RouteSegmentRow* newRows, int count, Geodexer* newReader) {
  rows = newRows;
  rowCount = count;
  reader = newReader;
  currentRow = 0;
  overview = false;
}

void ActiveDirectionsRecord::Clear() { *this = ActiveDirectionsRecord{}; }

const RouteSegmentRow* ActiveDirectionsRecord::Row(int index) const {
  return rows != nullptr && index >= 0 && index < rowCount ? &rows[index] : nullptr;
}

CDirectionsBuilder::CDirectionsBuilder(Geodexer* reader, RouteContext* route, const RouteRecord* records,
                                       int recordCount)
    : reader_(reader), route_(route), records_(records), recordCount_(records ? std::max(recordCount, 0) : 0) {}

CDirectionsBuilder::~CDirectionsBuilder() { FreeBuffers(); }

// A feature of n points gives n - 1 rows, and one with fewer than two points gives none. MakeRows
// must arrive at the same total, or the build fails.
int CDirectionsBuilder::CountSegments() {
  int count = 0;
  for (int i = 0; i < recordCount_; ++i) {
    const auto* w = reinterpret_cast<const uint32_t*>(&records_[i]);
    BinPoint* points = nullptr;
    const int n = TgxBinFeaturePoints(reader_, w[0], w[1], w[2], w[3], &points);
    if (n > 1) count += n - 1;
  }
  return count;
}

// Fills the caller's rows and returns 1, with one name per entry plus the destination's. The order
// of the passes matters: those that look up records by entry index come before the first merge,
// transitions before the passes that read them, and FillRows after everything that needs record
// indices or sign marks. On failure it returns 0 with names left empty, though rows may be partly
// filled.
int CDirectionsBuilder::Build(RouteSegmentRow* rows, int rowCount, std::vector<CString>& names, int stopCount,
                              const int* stops) {
  names.clear();
  // Rows carry their record's index in a 16-bit field until the final fill.
  if (rows == nullptr || rowCount < 1 || recordCount_ + 2 > kMaxRowIndex) return 0;
  try {
    entries_.assign(static_cast<size_t>(recordCount_), RouteFeatureRow{});
  } catch (const std::bad_alloc&) {
    ShowMessageBox(u"Insufficient memory", 1, 0, 0);
    return 0;
  }
  if (!AllocateBuffers()) return 0;
  // A null list becomes an empty range, whatever stopCount says.
  stops_.assign(stops, stops + (stops ? std::max(stopCount, 0) : 0));

  if (!MakeRows(rows, rowCount)) return 0;
  AddSignTexts();
  NameRoundaboutExits();
  MergeSameNames(rows);
  MergeThroughJoints(rows);
  // Set only after the street merges, since a transition depends on which entry comes next.
  SetTransitions();
  MergeHighway();
  ClassifyTurns(rows);
  // ClassifyTurns only marks entries; folding here gives RefineTurns neighbours that are real
  // manoeuvres.
  FoldMerged();
  RefineTurns(rows, rowCount);
  // RefineTurns marks further entries, which need a second fold.
  FoldMerged();
  NameRamps();
  // Added after NameRamps, so that a ramp ending the route is not named after the destination
  // label. From here on there is one name more than entries.
  names_.push_back(CString(u"Dest.") + destinationLabel);
  if (!FillRows(rows, rowCount)) return 0;
  FillToGo(rows, rowCount);
  FreeBuffers();
  names.swap(names_);
  names_.clear();
  entries_.clear();
  return 1;
}

bool CDirectionsBuilder::MakeRows(RouteSegmentRow* rows, int rowCount) {
  names_.clear();
  int made = 0;
  for (int r = 0; r < recordCount_; ++r) {
    RouteFeatureRow& entry = entries_[r];
    entry = RouteFeatureRow{r, 0, made, 0.0, 0, 0, kRoadNone, 0};
    // Stops count records from 1: the value 3 marks the record at index 2. The later merges test
    // for this turn so as not to lose the stop.
    if (std::find(stops_.begin(), stops_.end(), r + 1) != stops_.end()) entry.turn = kTurnStop;
    const std::vector<BinPoint> points = PointsOf(records_[r]);
    if (points.empty()) {
      // Kept as an empty entry so that names stay with their records; it leaves at the
      // first compaction.
      names_.emplace_back();
      continue;
    }
    RoadAttributes road;
    entry.roadKind = ReadRoadAttributes(records_[r], road);
    const int segments = static_cast<int>(points.size()) - 1;
    // Checked before writing, so the rows never overrun. Adding the segments first makes the total
    // exceed rowCount, which the test after the loop reports as a mismatch.
    if (made + segments > rowCount) {
      made += segments;
      break;
    }
    for (int k = 0; k < segments; ++k) {
      RouteSegmentRow& row = rows[made + k];
      row = RouteSegmentRow{};
      row.startX = points[k].x;
      row.startY = points[k].y;
      row.endX = points[k + 1].x;
      row.endY = points[k + 1].y;
      const double miles = MapDistance(row.startX, row.startY, row.endX, row.endY) * kMilesPerMapUnit;
      row.lengthMiles = static_cast<float>(miles);
      row.heading = static_cast<float>(HeadingBetweenPoints(row.startX, row.startY, row.endX, row.endY, TRUE));
      row.roadKind = static_cast<uint8_t>(road.kind);
      row.roadClass = static_cast<uint8_t>(road.classDigit);
      row.speedMph = static_cast<int16_t>(road.speedMph);
      // The record's index for now; ForkSide needs it to find the record again after entries have
      // merged.
      row.entryIndex = static_cast<int16_t>(r);
      entry.lengthMiles += row.lengthMiles;
    }
    entry.rowCount = segments;
    made += segments;
    names_.push_back(road.name);
  }
  if (made != rowCount) {
    ShowMessageBox(u"Number of segments mismatches!", 1, 0, 0);
    return false;
  }
  return true;
}

// Hangs the sign's text on the highway entry before a link, for NameRamps to use. The sign must be
// present on both records, but only the first one's text is kept. Names are addressed by record
// index, so this has to precede the first Compact.
void CDirectionsBuilder::AddSignTexts() {
  for (int r = 0; r + 1 < recordCount_; ++r) {
    if (entries_[r].roadKind != kRoadHighway || entries_[r + 1].roadKind != kRoadLink) continue;
    const CString begin = ReadSignText(records_[r], 'B');
    const CString end = ReadSignText(records_[r + 1], 'E');
    if (!begin.IsEmpty() && !end.IsEmpty()) names_[r] += CString(kSignMark) + begin;
  }
}

// Extends kept over the rows of merged, which must follow directly because firstRow is not
// changed. Name, turn and transition remain those of kept; callers that want the later ones copy
// them.
void CDirectionsBuilder::MergeInto(RouteFeatureRow& kept, RouteFeatureRow& merged) const {
  merged.merged = 1;
  kept.lengthMiles += merged.lengthMiles;
  kept.rowCount += merged.rowCount;
}

// Drops merged and empty entries together with their names, so that both lists keep the same
// indices. The rows themselves do not move: each entry's rows still end where the next entry's
// begin.
void CDirectionsBuilder::Compact() {
  size_t kept = 0;
  std::vector<CString> keptNames;
  keptNames.reserve(names_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].merged || entries_[i].rowCount == 0) continue;
    RouteFeatureRow entry = entries_[i];
    keptNames.push_back(names_[i]);
    entry.entryIndex = static_cast<int32_t>(kept);
    // The write position is never ahead of the read position, so shifting in place loses nothing.
    entries_[kept++] = entry;
  }
  entries_.resize(kept);
  names_.swap(keptNames);
}

// Joins neighbouring entries of one road, comparing each with the entry that has grown so far.
// Names are compared without their sign part, which would otherwise make pieces of the same road
// differ.
void CDirectionsBuilder::MergeSameNames(const RouteSegmentRow* rows) {
  int kept = -1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    RouteFeatureRow& next = entries_[i];
    if (next.rowCount == 0) continue;
    if (kept < 0) {
      kept = static_cast<int>(i);
      continue;
    }
    RouteFeatureRow& self = entries_[kept];
    CString nextSign;
    const CString selfName = CutAtSign(names_[kept]);
    const CString nextName = CutAtSign(names_[i], &nextSign);
    const double lastHeading = rows[self.firstRow + self.rowCount - 1].heading;
    // Turning back along the same street must stay a manoeuvre, and a stop on either side must
    // survive, since MergeInto drops the later turn.
    const bool merge = NamesMatch(selfName, nextName) && !IsOppositeHeading(lastHeading, rows[next.firstRow].heading) &&
                       self.turn != kTurnStop && next.turn != kTurnStop;
    if (merge) {
      MergeInto(self, next);
      // The sign belongs to the road's end, so the last piece's sign replaces any earlier one.
      names_[kept] = selfName + nextSign;
    } else {
      kept = static_cast<int>(i);
    }
  }
  Compact();
}

// Joins entries at points where just two roads meet, as the driver has nothing to decide there.
// The first name stays: Elm St running on into Oak St becomes one entry called Elm St. Highways
// and links are left to MergeHighway.
void CDirectionsBuilder::MergeThroughJoints(const RouteSegmentRow* rows) {
  int kept = 0;
  for (size_t i = 1; i < entries_.size(); ++i) {
    RouteFeatureRow& self = entries_[i];
    const RouteFeatureRow& before = entries_[i - 1];
    const RouteSegmentRow& first = rows[self.firstRow];
    const auto throughKind = [](int kind) { return kind != kRoadHighway && kind != kRoadLink; };
    const bool joint = throughKind(before.roadKind) && throughKind(self.roadKind) && self.turn != kTurnStop &&
                       entries_[kept].turn != kTurnStop && CountRoadsAtPoint(first.startX, first.startY) == 2;
    if (joint)
      MergeInto(entries_[kept], self);
    else
      kept = static_cast<int>(i);
  }
  Compact();
}

// The last entry has no successor and gets the code for no known transition.
void CDirectionsBuilder::SetTransitions() {
  for (size_t i = 0; i < entries_.size(); ++i)
    entries_[i].transition =
        i + 1 < entries_.size() ? Transition(entries_[i].roadKind, entries_[i + 1].roadKind) : kLastTransition;
}

// Merges a link into the highway it leads onto, then the highway's following pieces into the same
// entry. For link, I-95, I-95, link, the first three become one entry named I-95 whose transition
// is highway to link. The last entry is never merged, because each step also looks at the name
// after it.
void CDirectionsBuilder::MergeHighway() {
  const int count = static_cast<int>(entries_.size());
  int kept = 0;
  CString runName;
  for (int i = 1; i + 1 < count; ++i) {
    RouteFeatureRow& self = entries_[i];
    if (self.roadKind == kRoadHighway) OrderHighwayName(names_[i]);
    RouteFeatureRow& p = entries_[kept];
    if (p.transition == kLinkOntoHighway) {
      MergeInto(p, self);
      // The grown entry now ends where self ends, so the next round must judge it by self's
      // transition.
      p.transition = self.transition;
      names_[kept] = names_[i];
      continue;
    }
    if (p.transition == kHighwayToHighway) {
      // The run is compared with the name it began with. Looking one name further bridges a single
      // piece that is named differently in between.
      if (runName.IsEmpty()) runName = names_[kept];
      const bool sameRoad = NamesMatch(runName, names_[i]) || NamesMatch(runName, names_[i + 1]);
      if (sameRoad && p.turn != kTurnStop && self.turn != kTurnStop) {
        MergeInto(p, self);
        p.transition = self.transition;
        continue;
      }
    }
    runName.Empty();
    kept = i;
  }
  Compact();
}

// Judges the turn at each entry's end from its last row and the row after it, which is the next
// entry's first. The last entry is left out, as no row follows it.
void CDirectionsBuilder::ClassifyTurns(const RouteSegmentRow* rows) {
  for (size_t i = 0; i + 1 < entries_.size(); ++i) {
    RouteFeatureRow& self = entries_[i];
    RouteFeatureRow& next = entries_[i + 1];
    if (self.turn == kTurnStop) continue;
    if (next.roadKind == kRoadRoundabout) {
      self.turn = kTurnRoundabout;
      continue;
    }
    const int last = self.firstRow + self.rowCount - 1;
    // Where a highway is left, the angle alone says little, so the side of the fork decides.
    if (LeavesHighway(self.transition))
      self.turn = ForkSide(rows[last].entryIndex, rows[last], rows[last + 1], self.turn);
    else
      self.turn = ClassifyTurn(rows[last].heading, rows[last + 1].heading);
    const bool sameRoad =
        self.turn == kTurnStraight && self.roadKind == next.roadKind &&
        (self.transition == kStreetToStreet || self.transition == kLinkToLink || self.transition == kLastTransition);
    // Going straight on along the same kind of road is no manoeuvre; FoldMerged will join the two.
    if (sameRoad) next.merged = 1;
  }
}

// Unlike MergeInto, this hands the turn and transition of the folded entry to the one before it,
// since the joined entry ends where the folded one did. Straight followed by a merged left becomes
// a single left.
void CDirectionsBuilder::FoldMerged() {
  int kept = -1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    RouteFeatureRow& entry = entries_[i];
    if (!entry.merged || kept < 0) {
      // Nothing lies before the first entry to fold it into: it stays.
      entry.merged = 0;
      kept = static_cast<int>(i);
      continue;
    }
    RouteFeatureRow& target = entries_[kept];
    target.lengthMiles += entry.lengthMiles;
    target.rowCount += entry.rowCount;
    target.turn = entry.turn;
    target.transition = entry.transition;
  }
  Compact();
}

// Combines turns that are split over a piece of at most about 30 metres into the one manoeuvre the
// driver makes. It changes turns and marks entries; the lengths and row counts are joined by the
// following FoldMerged.
void CDirectionsBuilder::RefineTurns(const RouteSegmentRow* rows, int rowCount) {
  const int count = static_cast<int>(entries_.size());
  // The turn between rows a and b; 0 when either lies outside the rows.
  const auto r = [&](int a, int b) {
    return a >= 0 && b >= 0 && a < rowCount && b < rowCount ? ClassifyTurn(rows[a].heading, rows[b].heading) : 0;
  };
  for (int i = 0; i + 1 < count; ++i) {
    RouteFeatureRow& self = entries_[i];
    RouteFeatureRow& next = entries_[i + 1];
    if (self.merged) continue;
    int t = self.turn;
    const int last = self.firstRow + self.rowCount - 1;
    const bool notLastButOne = i != count - 2;
    // Two lefts or two rights with one short row between them make a U-turn.
    const bool sharpPair = (t == kTurnLeft || t == kTurnRight) && next.turn == t && next.rowCount == 1;
    if (notLastButOne && sharpPair && IsShort(rows[next.firstRow])) {
      self.turn = t == kTurnLeft ? kTurnUTurnLeft : kTurnUTurnRight;
      next.turn = kTurnStraight;
      // The road after the U-turn folds into the short piece, whose straight turn is then replaced
      // by that road's own.
      entries_[i + 2].merged = 1;
      continue;
    }
    const bool slight = t == kTurnSlightLeft || t == kTurnSlightRight;
    if (self.transition != kStreetToStreet || !slight || last + 1 >= rowCount || rows[last + 1].roadKind == kRoadLink)
      continue;
    bool absorb = false;
    // Doubling works because of the codes: slight left 1 becomes left 2, slight right -1 becomes
    // right -2. It happens only if the neighbouring turn is the same slight one: headings 2.0, 1.5
    // and 1.0 are two slight lefts and give one left.
    const auto upgrade = [&](int turn) {
      if (turn != t) return false;
      t *= 2;
      return true;
    };
    // With two or more rows the second half of the bend lies inside next, and upgrading is enough.
    // With a single row it is next's own manoeuvre, so the entry after it has to be absorbed as
    // well, or the bend would be announced twice.
    const auto upgradeAhead = [&] {
      if (next.rowCount >= 2)
        upgrade(r(last + 1, last + 2));
      else if (notLastButOne)
        absorb = upgrade(r(last + 1, last + 2));
    };
    const bool shortNext = IsShort(rows[last + 1]);
    if (!IsShort(rows[last])) {
      if (shortNext) upgradeAhead();
    } else if (self.rowCount >= 2) {
      // Here the first half of the bend lies within this entry, before its short last row.
      upgrade(r(last - 1, last));
    } else if (i == 0) {
      if (shortNext) upgradeAhead();
    } else if (r(last - 1, last) == t) {
      // A short lone piece after a slight turn the same way: the turn belongs to the entry
      // before, and this piece continues into the next entry.
      next.merged = 1;
      entries_[i - 1].turn = 2 * t;
      t = next.turn;
    }
    self.turn = t;
    if (absorb) {
      entries_[i + 2].merged = 1;
      // The bend at the end of next is already part of this entry's turn, so next takes the turn
      // of the road it absorbs. The extra step skips next, whose turn is settled.
      next.turn = entries_[i + 2].turn;
      ++i;
    }
  }
}

// A plain "Ramp" is named after the sign on the entry before it, or else after the road it leads
// to. Sign marks must therefore still be in the names; one copied along with the following road's
// name is cut off in FillRows.
void CDirectionsBuilder::NameRamps() {
  const int count = static_cast<int>(names_.size());
  for (int i = 0; i + 1 < count; ++i) {
    if (names_[i] != u"Ramp") continue;
    CString target = names_[i + 1];
    if (i > 0) {
      const int mark = names_[i - 1].Find(kSignMark);
      if (mark >= 0) target = names_[i - 1].Mid(mark + kSignMarkLength);
    }
    names_[i] = CString(u"Ramp to ") + target;
  }
}

// Replaces each row's record index with its entry index and copies the entry's data into its rows.
// Fails if there are no entries or if a count does not fit the 16-bit fields. No pass that looks
// up records through the rows may run afterwards.
bool CDirectionsBuilder::FillRows(RouteSegmentRow* rows, int rowCount) {
  const int count = static_cast<int>(entries_.size());
  if (count == 0 || count > kMaxRowIndex) return false;
  for (int e = 0; e < count; ++e) {
    const RouteFeatureRow& entry = entries_[e];
    if (entry.rowCount > kMaxRowIndex) return false;
    const bool lastEntry = e == count - 1;
    const int after = entry.firstRow + entry.rowCount;
    const uint8_t nextKind = lastEntry ? rows[rowCount - 1].roadKind : rows[after].roadKind;
    double toGo = entry.lengthMiles;
    for (int k = 0; k < entry.rowCount; ++k) {
      RouteSegmentRow& row = rows[entry.firstRow + k];
      // Counts down through the entry: rows of 0.3 and 0.2 miles get 0.5 and 0.2.
      row.toManeuverMiles = static_cast<float>(toGo);
      toGo -= row.lengthMiles;
      row.entryIndex = static_cast<int16_t>(e);
      row.nextRoadKind = nextKind;
      row.turn = static_cast<int8_t>(lastEntry ? int{kTurnLastEntry} : entry.turn & 0xFF);
      row.rowInEntry = static_cast<int16_t>(k);
      row.entryRows = static_cast<int16_t>(entry.rowCount);
    }
  }
  // Every row of the last entry has kTurnLastEntry except this one, where the route ends.
  rows[rowCount - 1].turn = kTurnDestination;
  for (CString& name : names_) name = CutAtSign(name);
  return true;
}

// milesToGo counts from the row's end, so the row's own length is added.
float MilesFromRowStart(const RouteSegmentRow& row) { return row.milesToGo + row.lengthMiles; }

int32_t SecondsFromRowStart(const RouteSegmentRow& row) {
  // The fraction is dropped for each row: 0.01 miles at 30 mph is 1.2 seconds and counts as 1.
  // Over many short rows the total therefore falls below the exact time.
  const float seconds = row.lengthMiles * 3600.0f / static_cast<float>(row.speedMph);
  return row.secondsToGo + static_cast<int32_t>(std::trunc(seconds));
}

void CDirectionsBuilder::FillToGo(RouteSegmentRow* rows, int rowCount) {
  rows[rowCount - 1].secondsToGo = 0;
  rows[rowCount - 1].milesToGo = 0;
  // Runs backwards, because each row builds on the one after it. Lengths of 1, 2 and 3 miles give
  // 5, 3 and 0 miles to go.
  for (int i = rowCount - 2; i >= 0; --i) {
    rows[i].milesToGo = MilesFromRowStart(rows[i + 1]);
    rows[i].secondsToGo = SecondsFromRowStart(rows[i + 1]);
  }
}

void DirectionSet::Free() {
  // Cleared first, so that no window can reach rows that are being freed.
  ActiveDirections.Clear();
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<RouteSegmentRow>().swap(rows);
  rowCount = 0;
  names.clear();
}

// Frees the old set before building, so a failed build leaves the set empty rather than unchanged.
// ActiveDirections stays cleared on success too, until someone calls Set with the new rows.
BOOL BuildDirectionSet(Geodexer* reader, RouteContext* route, const RouteRecord* records, int recordCount,
                       const CString& destinationName, const std::vector<int>& stops, DirectionSet& set) {
  set.Free();
  CDirectionsBuilder builder(reader, route, records, recordCount);
  const int rowCount = builder.CountSegments();
  try {
    // Two zeroed rows lie beyond the counted ones; Build is given only rowCount.
    set.rows.assign(static_cast<size_t>(rowCount) + 2, RouteSegmentRow{});
  } catch (const std::bad_alloc&) {
    ShowMessageBox(u"Insufficient memory", 1, 0, 0);
    return FALSE;
  }
  set.rowCount = rowCount;
  builder.destinationLabel = CString(u":") + destinationName;
  // A route without any segment fails here too, since Build requires at least one row.
  if (!builder.Build(set.rows.data(), rowCount, set.names, static_cast<int>(stops.size()), stops.data())) {
    ShowMessageBox(u"Creating tracking list failed.", 1, 0, 0);
    set.Free();
    return FALSE;
  }
  return TRUE;
}
