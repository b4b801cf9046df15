// Calendar arithmetic shared by Date, DateTime and the clock readers: day numbers of plain
// (year, month, day) triples, so that callers can reach years that a packed date cannot hold
// (the year before year 0, the year after 65535) without wrapping.
#ifndef QUARN_INTL_DATE_IMPL_HPP
#define QUARN_INTL_DATE_IMPL_HPP

#include <quarn/core/types.hpp>

struct tm;

// Internal to the library: hidden, so that calls within it are direct and can be inlined.
#pragma GCC visibility push(hidden)
namespace quarn_intl {

// Division and remainder rounded toward minus infinity, for years and day numbers below 1.
constexpr LONG FloorDiv(LONG a, LONG b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
constexpr LONG FloorMod(LONG a, LONG b) {
    return a - FloorDiv(a, b) * b;
}

constexpr bool IsLeap(LONG year) {
    // Shifting by 400 years keeps the rule and makes every year a packed date can reach, and
    // the year before year 0, non-negative.
    const ULONG y = ULONG(year < 0 ? year + 400 : year);
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Days of month `month` of `year`: 0 for a month outside 1 to 12.
LONG DaysInMonth(LONG year, LONG month);
// Days of the months 1 to month - 1 of `year` (a whole year for a month above 12).
LONG DaysBeforeMonth(LONG year, LONG month);
// The day number of a triple: 0001-01-01 is day 1; day and month are added as they stand.
LONG DayNumber(LONG year, LONG month, LONG day);
// The triple of a day number, for any day number.
void CivilFromDayNumber(LONG dayNumber, LONG& year, LONG& month, LONG& day);
// The packed date of a day number, held between 0000-01-01 (day -365) and 65535-12-31.
ULONG PackedFromDayNumber(LONG dayNumber);

// The bounded one-day steps, `count` times (count >= 0): forward only while the day number is
// below Date::MAX_ARITH_DAYNUMBER, back only while it is above 1.  A count of 0 leaves the
// packed value as it is.
ULONG StepForward(ULONG packed, LONG count);
ULONG StepBack(ULONG packed, LONG count);

// The current system time as local time, read once; false when it cannot be converted.
bool ReadLocalNow(struct tm& out);
ULONG PackedDateOf(const struct tm& t);
LONG PackedTimeOf(const struct tm& t);

}  // namespace quarn_intl
#pragma GCC visibility pop

#endif
