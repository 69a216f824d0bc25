/*
 * Turns a calendar pattern plus a duration into the intervals, in seconds, that fall inside a
 * query window. windowFromQuery has to come first, since the other steps read the normalised
 * window it fills. termFromSpec translates a parsed time node and hands it to termIntervals, which
 * completes the pattern, classifies how it repeats, checks the duration, allocates a list from the
 * caller's pool and has the generated candidates clipped into it. The list is sized by
 * candidateCount and filled by generate, so a change to the range of one needs the same change in
 * the other. Overlapping intervals are not merged.
 */
#include "time_domain.h"

#include <algorithm>
#include <limits>

#include "calendar.h"

namespace rulomat {

namespace {

// Marks an absent start field; 0 could not serve, being a real hour, minute or second.
constexpr int32_t kNotGiven = -1;
constexpr int32_t kHoursPerDay = 24;
// A month has at most 31 days, four weeks and three days, so a weekday can fall in it a fifth time
// but not a sixth.
constexpr int32_t kMaxOccurrences = 5;  // of one weekday in a month
// Window ends are stored as unsigned 32-bit seconds.
constexpr int64_t kLastSecond = UINT32_MAX;

// How a start pattern repeats.
enum class Repetition {
  kDaily,
  kWeekly,
  kMonthlyDay,
  kMonthlyLastWeekday,
  kMonthlyFirstWeekday,
  kYearlyWeekdayInMonth,
  kYearlyDay,
  kYearlyLastWeekday,
  kYearlyFirstWeekday,
  kOnceDay,
  kOnceLastWeekday,
  kOnceWeekdayInMonth,
  kOnceFirstWeekday,
  kOnceWeek,
  kYearlyWeek,
  // A combination of fields with no meaning here, such as a year and a day without a month; it
  // yields no intervals rather than an error.
  kNever,
};

// What happens to a duration that reaches past the pattern's repetition.
enum class Limit { kWithin, kWholeWindow, kRefused };

bool given(int32_t field) { return field != kNotGiven; }

template <typename Field>
bool fitsIn(int32_t value) {
  return value >= std::numeric_limits<Field>::min() && value <= std::numeric_limits<Field>::max();
}

// A rule text writes the start's year in 16 bits and every other field in 8;
// values beyond these come from no text, and refusing them keeps the
// calendar sums of the candidates within 32 bits.
bool fieldsFitTimeSpec(const RulStartPattern& s, const RulDuration& d) {
  // A year of 40000 fails here, as 16 signed bits end at 32767. The marker -1 for an absent field
  // passes both checks.
  if (!fitsIn<int16_t>(s.year)) return false;
  for (int32_t field : {s.month, s.week, s.day, s.firstWeekday, s.lastWeekday, s.weekday, s.hour, s.minute, s.second,
                        d.years, d.months, d.weeks, d.days, d.hours, d.minutes, d.seconds})
    if (!fitsIn<int8_t>(field)) return false;
  return true;
}

// Fills the unset fields below the first given one with their first values.
void normaliseStart(RulStartPattern& start) {
  // Goes from the smallest unit upwards and stops at the first given one. (h8) gets minute and
  // second 0 and stays daily; (m30) gets second 0 and keeps its hour unset, which later means
  // every hour. (s30) stops at once with no minute, and termIntervals refuses that.
  for (int32_t* field : {&start.second, &start.minute, &start.hour}) {
    if (given(*field)) return;
    *field = 0;
  }
  if (given(start.day) || given(start.firstWeekday) || given(start.lastWeekday) || given(start.weekday)) return;
  if (!given(start.month)) {
    // A week alone starts on its Sunday, since weekdays count from 1 for Sunday.
    if (given(start.week)) {
      start.weekday = 1;
      return;
    }
    start.month = 1;
  }
  // Reached with a month but no day, or after January was filled in: (y2005) becomes 1 January
  // 2005.
  start.day = 1;
}

// Expects a start that normaliseStart has completed. The order of the tests decides between
// several day fields: a day of the month wins over a last weekday, and that over a first weekday.
Repetition classify(const RulStartPattern& s) {
  const bool year = given(s.year), month = given(s.month), week = given(s.week), day = given(s.day),
             first = given(s.firstWeekday), last = given(s.lastWeekday), weekday = given(s.weekday);
  if (!day && !first && !last && !weekday && !week && !month && !year) return Repetition::kDaily;
  if (weekday && !day && !first && !last && !week && !month && !year) return Repetition::kWeekly;
  if (!week && !month && !year) {
    if (day) return Repetition::kMonthlyDay;
    if (last) return Repetition::kMonthlyLastWeekday;
    if (first) return Repetition::kMonthlyFirstWeekday;
  }
  if (month && !year && !week) {
    if (weekday && !day && !first && !last) return Repetition::kYearlyWeekdayInMonth;
    if (day) return Repetition::kYearlyDay;
    if (last) return Repetition::kYearlyLastWeekday;
    if (first) return Repetition::kYearlyFirstWeekday;
  }
  if (year && month && !week) {
    if (day) return Repetition::kOnceDay;
    if (last) return Repetition::kOnceLastWeekday;
    if (weekday) return Repetition::kOnceWeekdayInMonth;
    if (first) return Repetition::kOnceFirstWeekday;
  }
  // The weekday is present even for a text with only a week, because normaliseStart has supplied
  // it.
  if (week && weekday && !month && !day && !first && !last)
    return year ? Repetition::kOnceWeek : Repetition::kYearlyWeek;
  return Repetition::kNever;
}

// Decides whether candidates must be worked out one by one. Once a duration is as long as the
// repetition, neighbouring intervals meet, as with 24 hours from 8:00 daily, and the whole window
// is the answer. Duration fields arrive clamped at 0, so <= 0 means unset.
Limit durationLimit(Repetition repetition, const RulDuration& d, bool hourly) {
  if (hourly) {
    const bool within = d.years <= 0 && d.months <= 0 && d.weeks <= 0 && d.days <= 0 && d.hours <= 0 && d.minutes < 60;
    if (within) return Limit::kWithin;
    // Without an hour, an hour-long duration joins up only if the pattern runs daily; on chosen
    // days gaps would remain, so it is refused.
    return repetition == Repetition::kDaily ? Limit::kWholeWindow : Limit::kRefused;
  }
  bool within = true;
  Limit past = Limit::kWholeWindow;
  switch (repetition) {
    case Repetition::kDaily: within = d.years < 1 && d.months < 1 && d.weeks < 1 && d.days < 1 && d.hours < 24; break;
    case Repetition::kWeekly: within = d.years <= 0 && d.months <= 0 && d.weeks <= 0 && d.days < 7; break;
    case Repetition::kMonthlyDay:
    case Repetition::kMonthlyLastWeekday:
    case Repetition::kMonthlyFirstWeekday: within = d.years <= 0 && d.months <= 0 && d.weeks <= 5 && d.days < 31; break;
    case Repetition::kYearlyWeekdayInMonth:
    case Repetition::kOnceWeekdayInMonth:
      within = d.years <= 0 && d.months <= 0 && d.weeks <= 0 && d.days < 7;
      // These weekdays occur in one month only, so a week or more does not cover the rest of the
      // year and the whole window would be wrong.
      past = Limit::kRefused;
      break;
    case Repetition::kYearlyDay:
    case Repetition::kYearlyLastWeekday:
    case Repetition::kYearlyFirstWeekday: within = d.years <= 0 && d.months < 12 && d.weeks < 53 && d.days < 366; break;
    case Repetition::kYearlyWeek: within = d.years <= 0 && d.months < 12 && d.weeks < 53; break;
    // The remaining kinds happen once, so their duration has no next repetition to run into.
    default: break;
  }
  return within ? Limit::kWithin : past;
}

// Takes a calendar year and a month from 1, and stores them in the broken-time form. Values may be
// out of range, such as hour -1 or day 0; timeToSeconds carries them over.
RulBrokenTime brokenTime(int64_t fullYear, int64_t month, int64_t day, int32_t hour, int32_t minute, int32_t second) {
  RulBrokenTime time{};
  time.year = static_cast<int32_t>(fullYear - kYearBase);
  time.month = static_cast<int32_t>(month - 1);
  time.day = static_cast<int32_t>(day);
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  return time;
}

// Collects the clipped intervals of the candidates into a list of capacity
// entries, sized for every candidate; a candidate beyond it is not written
// and marks the list as overflowed.
class IntervalBuilder {
 public:
  IntervalBuilder(const RulWindow& window, const RulStartPattern& start, const RulDuration& duration, bool hourly,
                  RulInterval* list, int64_t capacity)
      : window_(window), start_(start), duration_(duration), hourly_(hourly), list_(list), capacity_(capacity) {}

  int32_t count() const { return count_; }
  // True when the generator made more intervals than the candidates counted.
  bool overflowed() const { return overflowed_; }

  // A candidate day: its start at the pattern's time, or every hour of it.
  void addDay(int64_t fullYear, int64_t month, int64_t day) {
    // An hourly pattern turns one day into 24 candidates, the factor candidateCount applies as
    // well.
    if (!hourly_) {
      addMoment(brokenTime(fullYear, month, day, start_.hour, start_.minute, start_.second));
      return;
    }
    for (int32_t hour = 0; hour < kHoursPerDay; ++hour)
      addMoment(brokenTime(fullYear, month, day, hour, start_.minute, start_.second));
  }

  void addMoment(RulBrokenTime candidate) {
    // Also normalises the local copy, so the duration below is added to a real calendar date.
    const int64_t moment = timeToSeconds(&candidate);
    // Sign 0, left when no duration field was written, counts as forwards.
    const int32_t sign = duration_.sign < 0 ? -1 : 1;
    RulBrokenTime other = candidate;
    // Adds in calendar units instead of fixed seconds: one month after 31 January 2026 is 31
    // February, which carries to 3 March.
    other.year += sign * duration_.years;
    other.month += sign * duration_.months;
    other.day += sign * (duration_.weeks * 7 + duration_.days);
    other.hour += sign * duration_.hours;
    other.minute += sign * duration_.minutes;
    other.second += sign * duration_.seconds;
    const int64_t otherMoment = timeToSeconds(&other);
    // A negative duration ends at the pattern's moment: 8:00 with two hours back gives 6:00 to
    // 8:00. Swapping keeps from at or before to.
    const int64_t from = sign < 0 ? otherMoment : moment;
    const int64_t to = sign < 0 ? moment : otherMoment;
    // Both ends are inclusive, so an interval that only touches the window in one second is kept.
    // Skipped candidates take no room in the list.
    if (from > window_.t1 || to < window_.t0) return;
    if (count_ >= capacity_) {
      overflowed_ = true;
      return;
    }
    // Clipping comes before the cast: a candidate may start before 1970 and be negative, while the
    // window's ends fit in 32 bits.
    list_[count_].from = static_cast<uint32_t>(std::max<int64_t>(from, window_.t0));
    list_[count_].to = static_cast<uint32_t>(std::min<int64_t>(to, window_.t1));
    ++count_;
  }

 private:
  // Held by reference: window, start and duration must outlive the builder.
  const RulWindow& window_;
  const RulStartPattern& start_;
  const RulDuration& duration_;
  bool hourly_;
  RulInterval* list_;
  int64_t capacity_;
  int32_t count_ = 0;
  bool overflowed_ = false;
};

int64_t fullYear(const RulBrokenTime& time) { return static_cast<int64_t>(time.year) + kYearBase; }

// Number of candidates before clipping, which sizes the list.
int64_t candidateCount(Repetition repetition, const RulWindow& window, bool hourly) {
  const int64_t span = static_cast<int64_t>(window.t1) - window.t0;
  // The 3 covers the window's first month plus one month on either side: a window inside March
  // gives February, March and April. Years are counted the same way.
  const int64_t months =
      (fullYear(window.end) * 12 + window.end.month) - (fullYear(window.start) * 12 + window.start.month) + 3;
  const int64_t years = fullYear(window.end) - fullYear(window.start) + 3;
  int64_t days = 1;
  switch (repetition) {
    // For a two-hour window the daily count is 0 + 3: the day before, the day itself and the day
    // after.
    case Repetition::kDaily: return hourly ? span / kSecondsPerHour + 3 : span / kSecondsPerDay + 3;
    case Repetition::kWeekly: days = span / kSecondsPerWeek + 3; break;
    case Repetition::kMonthlyDay:
    case Repetition::kMonthlyLastWeekday:
    case Repetition::kMonthlyFirstWeekday: days = months; break;
    // An upper bound, as a fifth occurrence is often missing.
    case Repetition::kYearlyWeekdayInMonth: days = years * kMaxOccurrences; break;
    case Repetition::kYearlyDay:
    case Repetition::kYearlyLastWeekday:
    case Repetition::kYearlyFirstWeekday:
    case Repetition::kYearlyWeek: days = years; break;
    case Repetition::kOnceWeekdayInMonth: days = kMaxOccurrences; break;
    default: break;
  }
  return hourly ? days * kHoursPerDay : days;
}

// Generates the candidates; false when a once-only day does not exist.
bool generate(Repetition repetition, const RulWindow& window, const RulStartPattern& s, bool hourly,
              IntervalBuilder& out) {
  const RulBrokenTime& first = window.start;
  const int64_t span = static_cast<int64_t>(window.t1) - window.t0;
  switch (repetition) {
    case Repetition::kDaily: {
      const int64_t step = hourly ? kSecondsPerHour : kSecondsPerDay;
      // Starts one step early, because a duration can reach in from before: 22:00 plus four hours
      // covers the next midnight. The extra step at the far end serves durations that run
      // backwards.
      RulBrokenTime base =
          hourly ? brokenTime(fullYear(first), first.month + 1, first.day, first.hour - 1, s.minute, s.second)
                 : brokenTime(fullYear(first), first.month + 1, first.day - 1, s.hour, s.minute, s.second);
      const int64_t origin = timeToSeconds(&base);
      const int64_t count = span / step + 3;
      for (int64_t i = 0; i < count; ++i) out.addMoment(secondsToTime(origin + i * step));
      return true;
    }
    case Repetition::kWeekly: {
      // The broken time counts weekdays from 0 for Sunday, the pattern from 1; subtracting 8 evens
      // this out and goes back one week. For Monday 2 March 2026 and weekday 2 the day is 2 - 1 +
      // 2 - 8 = -5, which carries to Monday 23 February.
      RulBrokenTime base =
          brokenTime(fullYear(first), first.month + 1, first.day - first.weekday + s.weekday - 8, 0, 0, 0);
      const int64_t origin = timeToSeconds(&base);
      const int64_t count = span / kSecondsPerWeek + 3;
      for (int64_t i = 0; i < count; ++i) {
        const RulBrokenTime day = secondsToTime(origin + i * kSecondsPerWeek);
        out.addDay(fullYear(day), day.month + 1, day.day);
      }
      return true;
    }
    case Repetition::kMonthlyDay:
    case Repetition::kMonthlyLastWeekday:
    case Repetition::kMonthlyFirstWeekday: {
      // Months are numbered through as year * 12 + month from 0, so a step back from January needs
      // no special case: 2026 * 12 - 1 splits into 2025 and December.
      const int64_t firstMonth = fullYear(first) * 12 + first.month - 1;
      const int64_t lastMonth = fullYear(window.end) * 12 + window.end.month + 1;
      for (int64_t index = firstMonth; index <= lastMonth; ++index) {
        const auto year = static_cast<int32_t>(index / 12);
        const auto month = static_cast<int32_t>(index % 12 + 1);
        int32_t day = s.day;
        if (repetition == Repetition::kMonthlyLastWeekday) day = nthWeekdayFromEnd(year, month, s.lastWeekday);
        if (repetition == Repetition::kMonthlyFirstWeekday) day = nthWeekdayFromStart(year, month, s.firstWeekday);
        // A month without the wanted weekday gives -1 and is skipped. A fixed day is passed on
        // unchecked, and a day past the month's end carries into the next month.
        if (day >= 1 || repetition == Repetition::kMonthlyDay) out.addDay(year, month, day);
      }
      return true;
    }
    case Repetition::kYearlyWeekdayInMonth:
    case Repetition::kYearlyDay:
    case Repetition::kYearlyLastWeekday:
    case Repetition::kYearlyFirstWeekday:
    case Repetition::kYearlyWeek: {
      // The year before and the year after are included because a duration of several months can
      // cross into the window.
      for (int64_t year64 = fullYear(first) - 1; year64 <= fullYear(window.end) + 1; ++year64) {
        const auto year = static_cast<int32_t>(year64);
        switch (repetition) {
          case Repetition::kYearlyWeekdayInMonth:
            for (int32_t n = 1; n <= kMaxOccurrences; ++n) {
              // The code holds the occurrence in its tens and the weekday in its ones: 23 is the
              // second Tuesday. Occurrences that do not exist come back below 1.
              const int32_t day = nthWeekdayFromStart(year, s.month, 10 * n + s.weekday);
              if (day >= 1) out.addDay(year, s.month, day);
            }
            break;
          case Repetition::kYearlyDay: out.addDay(year, s.month, s.day); break;
          case Repetition::kYearlyLastWeekday:
            if (const int32_t day = nthWeekdayFromEnd(year, s.month, s.lastWeekday); day >= 1)
              out.addDay(year, s.month, day);
            break;
          case Repetition::kYearlyFirstWeekday:
            if (const int32_t day = nthWeekdayFromStart(year, s.month, s.firstWeekday); day >= 1)
              out.addDay(year, s.month, day);
            break;
          // The day is counted from 1 January and may lie outside that month: week 1 of 2026 has
          // its Sunday on day -3, which carries to 28 December 2025.
          default: out.addDay(year, 1, weekDayOfJanuary(year, s.week, s.weekday)); break;
        }
      }
      return true;
    }
    case Repetition::kOnceDay: out.addDay(s.year, s.month, s.day); return true;
    case Repetition::kOnceLastWeekday:
    case Repetition::kOnceFirstWeekday: {
      const int32_t day = repetition == Repetition::kOnceLastWeekday
                              ? nthWeekdayFromEnd(s.year, s.month, s.lastWeekday)
                              : nthWeekdayFromStart(s.year, s.month, s.firstWeekday);
      // A repeating pattern skips such a month, but here no other date is left, so the caller gets
      // an argument error.
      if (day < 1) return false;
      out.addDay(s.year, s.month, day);
      return true;
    }
    case Repetition::kOnceWeekdayInMonth:
      for (int32_t n = 1; n <= kMaxOccurrences; ++n) {
        const int32_t day = nthWeekdayFromStart(s.year, s.month, 10 * n + s.weekday);
        if (day >= 1) out.addDay(s.year, s.month, day);
      }
      return true;
    case Repetition::kOnceWeek: out.addDay(s.year, 1, weekDayOfJanuary(s.year, s.week, s.weekday)); return true;
    default: return true;
  }
}

RulInterval* allocIntervals(RulPool* pool, int64_t count) {
  return static_cast<RulInterval*>(poolAlloc(pool, static_cast<size_t>(count) * sizeof(RulInterval)));
}

}  // namespace

int32_t windowFromQuery(const RulQueryTime* query, RulWindow* window) {
  if (query == nullptr || window == nullptr || query->span < 0) return RUL_ERR_ARGUMENT;
  RulBrokenTime start = query->start;
  start.daylight = -1;
  // Must run before start is copied into the window: it normalises the fields and sets the weekday
  // that weekly patterns count from.
  const int64_t t0 = timeToSeconds(&start);
  const int64_t t1 = t0 + query->span;
  // The sum is held in 64 bits, so an end past the limit shows up here instead of wrapping. The
  // window is left untouched on failure.
  if (t0 < 0 || t1 > kLastSecond) return RUL_ERR_ARGUMENT;
  window->t0 = static_cast<uint32_t>(t0);
  window->t1 = static_cast<uint32_t>(t1);
  window->start = start;
  window->end = secondsToTime(t1);
  window->end.daylight = -1;
  return RUL_OK;
}

int32_t termIntervals(RulPool* pool, const RulWindow& window, const RulStartPattern& startIn,
                      const RulDuration& durationIn, RulInterval** list) {
  *list = nullptr;
  if (window.t1 < window.t0) return RUL_ERR_ARGUMENT;
  // Works on copies, since both the pattern and the duration are altered below.
  RulStartPattern start = startIn;
  normaliseStart(start);
  // Only a second given without a minute leaves the minute unset after normalising.
  if (!given(start.minute)) return RUL_ERR_ARGUMENT;
  RulDuration duration = durationIn;
  for (int32_t* field : {&duration.years, &duration.months, &duration.weeks, &duration.days, &duration.hours,
                         &duration.minutes, &duration.seconds})
    *field = std::max(*field, 0);
  // Follows the clamping, so negative duration fields have already become 0, and precedes any
  // calendar sum that large values could overflow.
  if (!fieldsFitTimeSpec(startIn, duration)) return RUL_ERR_ARGUMENT;

  // The minute is known to be set here, so a missing hour means that minute of every hour.
  const bool hourly = !given(start.hour);
  const Repetition repetition = classify(start);
  if (repetition == Repetition::kNever) return 0;
  switch (durationLimit(repetition, duration, hourly)) {
    case Limit::kRefused: return RUL_ERR_ARGUMENT;
    case Limit::kWholeWindow:
      if ((*list = allocIntervals(pool, 1)) == nullptr) return RUL_ERR_MEMORY;
      (*list)[0] = {window.t0, window.t1};
      return 1;
    case Limit::kWithin: break;
  }
  const int64_t capacity = candidateCount(repetition, window, hourly);
  RulInterval* intervals = allocIntervals(pool, capacity);
  if (intervals == nullptr) return RUL_ERR_MEMORY;
  IntervalBuilder builder(window, start, duration, hourly, intervals, capacity);
  // On this error *list stays null, and the memory already taken remains with the pool.
  if (!generate(repetition, window, start, hourly, builder)) return RUL_ERR_ARGUMENT;
  // The count of candidates and the generator have fallen out of step.
  if (builder.overflowed()) return RUL_ERR_INTERNAL;
  *list = intervals;
  // Can be 0 with *list set, when no candidate touches the window.
  return builder.count();
}

int32_t termFromSpec(RulPool* pool, const RulWindow& window, const RulNode& term, RulInterval** list) {
  *list = nullptr;
  if (term.type != kTimeNode) return RUL_ERR_ARGUMENT;
  const RulTimeSpec& timeSpec = term.time;
  // Zones are not evaluated here; a term with any is refused whole instead of being answered
  // without them.
  if (timeSpec.mask & (kStartZones | kDurationZones)) return RUL_ERR_ZONES;
  // The mask alone decides whether a field counts; a value without its bit is ignored.
  auto field = [&](uint32_t bit, int32_t value) { return (timeSpec.mask & bit) ? value : kNotGiven; };
  const RulStartPattern start{field(kStartYear, timeSpec.year),
                              field(kStartMonth, timeSpec.month),
                              field(kStartWeek, timeSpec.week),
                              field(kStartDay, timeSpec.day),
                              field(kStartFirstWeekday, timeSpec.firstWeekday),
                              field(kStartLastWeekday, timeSpec.lastWeekday),
                              field(kStartWeekday, timeSpec.weekday),
                              field(kStartHour, timeSpec.hour),
                              field(kStartMinute, timeSpec.minute),
                              field(kStartSecond, timeSpec.second)};

  // The first duration field written gives the direction; the others count
  // by their magnitude only when written positive.
  RulDuration duration{};
  const struct {
    uint32_t bit;
    int8_t value;
    int32_t* target;
  } fields[] = {
      {kDurationYears, timeSpec.years, &duration.years},      {kDurationMonths, timeSpec.months, &duration.months},
      {kDurationWeeks, timeSpec.weeks, &duration.weeks},      {kDurationDays, timeSpec.days, &duration.days},
      {kDurationHours, timeSpec.hours, &duration.hours},      {kDurationMinutes, timeSpec.minutes, &duration.minutes},
      {kDurationSeconds, timeSpec.seconds, &duration.seconds}};
  // The table runs from years down to seconds, so the largest written unit sets the direction:
  // minus two hours followed by 30 minutes goes back two and a half hours. A later negative field
  // stays negative and is clamped to 0 by termIntervals.
  for (const auto& f : fields) {
    if (!(timeSpec.mask & f.bit)) continue;
    *f.target = f.value;
    if (duration.sign == 0) {
      duration.sign = f.value < 0 ? -1 : 1;
      *f.target = f.value < 0 ? -f.value : f.value;
    }
  }
  return termIntervals(pool, window, start, duration, list);
}

}  // namespace rulomat
