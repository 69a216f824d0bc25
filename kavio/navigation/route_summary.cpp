// The route summary and the lines of the text directions.
#include "navigation/route_summary.h"

#include <cstdint>

#include "frame/utility.h"

namespace {

constexpr double kKilometresPerMile = 1.609;
constexpr int kSecondsPerHour = 3600;
constexpr int kMarginSeconds = 45;

// The name shown for an entry: up to its first "\", with "//N" and the like spelled out.
CString ShownName(const CString& name) {
  CString shown = name;
  const int cut = shown.Find(u'\\');
  if (cut >= 0) shown = shown.Left(cut);
  const int mark = shown.Find(u"//");
  // At least one character must follow the mark. "Main St//N" becomes "Main St North"; another
  // letter leaves the name as it is.
  if (mark >= 0 && mark + 2 < shown.GetLength()) {
    switch (shown[mark + 2]) {
      case u'N': shown = shown.Left(mark) + u" North"; break;
      case u'S': shown = shown.Left(mark) + u" South"; break;
      case u'E': shown = shown.Left(mark) + u" East"; break;
      case u'W': shown = shown.Left(mark) + u" West"; break;
      default: break;
    }
  }
  return shown;
}

// The shown name of entry `index`, stored back; empty when there is no such name.
CString TakeName(std::vector<CString>& names, int index) {
  if (index < 0 || index >= static_cast<int>(names.size())) return CString();
  // Storing the shown name back is harmless when an entry is used twice, since a name already
  // converted comes through unchanged.
  names[index] = ShownName(names[index]);
  return names[index];
}

}  // namespace

int CRouteSummary::BuildDirectionTexts(std::vector<CString>& texts, std::vector<int>& kinds,
                                       const RouteSegmentRow* rows, int rowCount, std::vector<CString>& names,
                                       bool metric) {
  const CString unit(metric ? u" km" : u" mi");
  const double factor = metric ? kKilometresPerMile : 1.0;
  texts.clear();
  kinds.clear();
  // The lists are already empty here, so a route without rows gives no lines and still returns 1.
  if (rows == nullptr || rowCount < 1) return 1;

  CString duration;
  FormatDuration(rows[0].secondsToGo, duration);
  // milesToGo counts from the end of the row, so the first row's own length is added to get the
  // whole route.
  texts.push_back(CString(u" Summary: Dist:") + FormatDistance((rows[0].milesToGo + rows[0].lengthMiles) * factor) +
                  unit + u", Time:" + duration);
  kinds.push_back(kLineSummary);
  texts.push_back(CString(u" Start on: ") + TakeName(names, rows[0].entryIndex));
  kinds.push_back(kLineStart);

  for (int i = 0; i < rowCount; ++i) {
    // Rows of one entry share a single line, written at its first row, where toManeuverMiles
    // covers the entry from its start.
    if (i > 0 && rows[i].entryIndex == rows[i - 1].entryIndex) continue;
    const CString distance = FormatDistance(rows[i].toManeuverMiles * factor) + unit;
    // The distance leads up to the next entry, so that entry's name is shown; past the end of the
    // names it is empty.
    texts.push_back(CString(u" ") + distance + u"   " + TakeName(names, rows[i].entryIndex + 1));
    kinds.push_back(rows[i].turn);
  }
  return 1;
}

void CRouteSummary::FormatDuration(int seconds, CString& result) {
  // Adds a tenth and 45 seconds, in 64 bits so that a large input cannot overflow. 3600 seconds
  // become 4005, shown as "1hr, 7 min".
  const int64_t total = int64_t{seconds} + seconds / 10 + kMarginSeconds;
  const int64_t hours = total / kSecondsPerHour;
  const double minutes = (total - hours * kSecondsPerHour) / 60.0;
  result.Empty();
  if (hours == 0) {
    result.Format(u"%.1f min", minutes);
  } else if (hours > 0) {
    CString minuteText;
    // Less than a full minute over the hour is left out, and a negative hour count leaves the
    // result empty.
    if (minutes >= 1.0) minuteText.Format(u"%.0f min", minutes);
    result.Format(u"%d%s%s", hours, u"hr, ", minuteText);
  }
}
