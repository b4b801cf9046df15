// Date: the packed calendar date and its day-number arithmetic.
#include <ctime>
#include <quarn/intl/date.hpp>

#include "intl/date_impl.hpp"

namespace quarn_intl {

namespace {

// Days of the months before month m in a common year, for m = 0 to 13.
// clang-format off
constexpr LONG kDaysBefore[14] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr LONG kDaysIn[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// clang-format on

// The day numbers of 0000-01-01 and 65535-12-31, the first and last days a packed year can
// hold.
constexpr LONG kFirstPackableDay = -365;
constexpr LONG kLastPackableDay = 23936166;

}  // namespace

LONG DaysInMonth(LONG year, LONG month) {
    if (month < 1 || month > 12) return 0;
    return kDaysIn[month] + (month == 2 && IsLeap(year));
}

LONG DaysBeforeMonth(LONG year, LONG month) {
    if (month <= 0) return 0;
    if (month > 13) month = 13;
    return kDaysBefore[month] + (month > 2 && IsLeap(year));
}

// Both directions (and Date::GetDayNumber, inline) count days from 1 March of the year -400
// (day number 1 - kDayShift), so that every intermediate value of the years -399 to 65535 is
// non-negative and the leap day ends a year.  The divisions by constants are the Euclidean
// affine forms of Neri and Schneider's calendar algorithms: no table, no leap-year test.
namespace {
constexpr ULONG kYearShift = 400;
constexpr ULONG kDayShift = 305 + 146097;  // 0000-03-01 is day number -305
}  // namespace

LONG DayNumber(LONG year, LONG month, LONG day) {
    if (month >= 1 && month <= 12) {
        // Years counted from 1 March: January and February belong to the year before.
        const ULONG jan = month <= 2;
        const ULONG y = ULONG(year) + kYearShift - jan;
        const ULONG m = ULONG(month) + 12 * jan;  // 3 .. 14
        const ULONG century = y / 100;
        const ULONG yearDays = 1461 * y / 4 - century + century / 4;
        const ULONG monthDays = (979 * m - 2919) / 32;
        // Unsigned arithmetic wraps, so a day of 0 or beyond the month's end counts on as is.
        return LONG(yearDays + monthDays + ULONG(day) - 1 - kDayShift);
    }
    // Months that do not exist: the whole months before them (none, or a whole year) and the
    // day as it stands.  Floored division keeps year 0 on the same calendar as the rest.
    const LONG y = year - 1;
    return y * 365 + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400) +
           DaysBeforeMonth(year, month) + day;
}

void CivilFromDayNumber(LONG dayNumber, LONG& year, LONG& month, LONG& day) {
    // Valid for the day numbers of the years -399 to 65535 (see PackedFromDayNumber).
    const ULONG n = ULONG(dayNumber) + kDayShift;
    const ULONG n1 = 4 * n + 3;
    const ULONG century = n1 / 146097;
    const ULONG n2 = (n1 % 146097) | 3;  // 4 * day of the century + 3
    const UINT64 p2 = UINT64(2939745) * n2;
    const ULONG yearOfCentury = ULONG(p2 >> 32);
    const ULONG dayOfYear = ULONG(p2) / 2939745 / 4;  // 0 = 1 March
    const ULONG n3 = 2141 * dayOfYear + 197913;
    const ULONG jan = dayOfYear >= 306;  // January or February
    year = LONG(100 * century + yearOfCentury - kYearShift + jan);
    month = LONG((n3 >> 16) - 12 * jan);
    day = LONG((n3 & 0xFFFF) / 2141 + 1);
}

ULONG PackedFromDayNumber(LONG dayNumber) {
    if (dayNumber < kFirstPackableDay) dayNumber = kFirstPackableDay;
    if (dayNumber > kLastPackableDay) dayNumber = kLastPackableDay;
    LONG y, m, d;
    CivilFromDayNumber(dayNumber, y, m, d);
    return ULONG(y) * 10000 + ULONG(m) * 100 + ULONG(d);
}

ULONG StepForward(ULONG packed, LONG count) {
    if (count <= 0) return packed;
    const LONG n = Date(packed).GetDayNumber();
    if (n >= Date::MAX_ARITH_DAYNUMBER) return packed;
    const INT64 to = INT64(n) + count;
    return PackedFromDayNumber(to > Date::MAX_ARITH_DAYNUMBER ? Date::MAX_ARITH_DAYNUMBER
                                                              : LONG(to));
}

ULONG StepBack(ULONG packed, LONG count) {
    if (count <= 0) return packed;
    const LONG n = Date(packed).GetDayNumber();
    if (n <= 1) return packed;
    const INT64 to = INT64(n) - count;
    return PackedFromDayNumber(to < 1 ? 1 : LONG(to));
}

bool ReadLocalNow(struct tm& out) {
    const time_t now = time(nullptr);
    return now != time_t(-1) && localtime_r(&now, &out) != nullptr;
}

ULONG PackedDateOf(const struct tm& t) {
    return ULONG(t.tm_year + 1900) * 10000 + ULONG(t.tm_mon + 1) * 100 + ULONG(t.tm_mday);
}

LONG PackedTimeOf(const struct tm& t) {
    return LONG(t.tm_hour) * 1000000 + LONG(t.tm_min) * 10000 + LONG(t.tm_sec) * 100;
}

}  // namespace quarn_intl

using namespace quarn_intl;

namespace {

// Week rules on plain triples, so that the neighbouring years of a packed date are reachable.
// `j` is the day of the year counted from 0, `start` the week's first day (0 Monday).

// Position of 1 January of `year` in a week that begins on `start`: 0 when it is a start day.
LONG JanuaryFirstPosition(LONG year, LONG start) {
    return FloorMod(DayNumber(year, 1, 1) - 1 - start, 7);
}

LONG YearLength(LONG year) {
    return IsLeap(year) ? 366 : 365;
}

LONG WeekFirstDay(LONG year, LONG j, LONG start) {
    const LONG k = JanuaryFirstPosition(year, start);
    const LONG w = (k + j) / 7 + 1;
    if (w == 54) return 1;
    if (w == 53) {
        const LONG kNext = JanuaryFirstPosition(year + 1, start);
        return j > YearLength(year) - kNext - 1 ? 1 : 53;
    }
    return w;
}

LONG WeekFirstFullWeek(LONG year, LONG j, LONG start) {
    const LONG k = JanuaryFirstPosition(year, start);
    // When 1 January is itself a start day, the week it begins is the first whole week.
    const LONG w = (k + j) / 7 + (k == 0 ? 1 : 0);
    if (w != 0) return w;
    // The days before the first whole week belong to the previous year's last week, which is
    // never week 0.
    const LONG prev = year - 1;
    const LONG kPrev = JanuaryFirstPosition(prev, start);
    return (kPrev + YearLength(prev) - 1) / 7 + (kPrev == 0 ? 1 : 0);
}

LONG WeekFirst4Days(LONG year, LONG month, LONG day, LONG start) {
    const LONG k = JanuaryFirstPosition(year, start);
    const LONG j = DaysBeforeMonth(year, month) + day - 1;
    LONG preset;
    if (k < 4)
        preset = 1;
    else if (k == 4)
        preset = 53;
    else if (k == 5)
        preset = IsLeap(year - 1) ? 53 : 52;
    else
        preset = 52;
    if (preset != 1 && k + j <= 6) return preset;
    const LONG w = preset == 1 ? 1 + (k + j) / 7 : (k + j) / 7;
    if (w != 53) return w;
    // Week 53 is only a week of this year when its last day is too; otherwise it is week 1 of
    // the next.  The last day of the week is a real date in the next year's first week, whose
    // week is never 53 again, so this goes one level deep for an existing date (two for one
    // that does not exist).
    const LONG n = DayNumber(year, month, day);
    const LONG last = n + 6 - FloorMod(n - 1 - start, 7);
    LONG y2, m2, d2;
    CivilFromDayNumber(last, y2, m2, d2);
    return WeekFirst4Days(y2, m2, d2, start);
}

}  // namespace

Date::Date() {
    struct tm t;
    nDate = ReadLocalNow(t) ? PackedDateOf(t) : 19000101;
}

void Date::SetDay(USHORT day) {
    nDate = nDate - nDate % 100 + day % 100;
}

void Date::SetMonth(USHORT month) {
    nDate = (nDate / 10000) * 10000 + ULONG(month % 100) * 100 + nDate % 100;
}

void Date::SetYear(USHORT year) {
    nDate = ULONG(year % 10000) * 10000 + nDate % 10000;
}

LONG Date::ImplOddMonthDayNumber() const {
    return DayNumber(GetYear(), GetMonth(), GetDay());
}

void Date::SetDayNumber(LONG dayNumber) {
    if (dayNumber < 1) dayNumber = 1;
    if (dayNumber > 3652059) dayNumber = 3652059;
    nDate = PackedFromDayNumber(dayNumber);
}

DayOfWeek Date::GetDayOfWeek() const {
    return DayOfWeek(FloorMod(GetDayNumber() - 1, 7));
}

USHORT Date::GetDayOfYear() const {
    return USHORT(DaysBeforeMonth(GetYear(), GetMonth()) + GetDay());
}

USHORT Date::GetWeekOfYear(DayOfWeek start, WeekCountStart rule) const {
    const LONG s = FloorMod(LONG(start), 7);
    const LONG y = GetYear(), m = GetMonth(), d = GetDay();
    switch (rule) {
        case WEEKCOUNT_FIRSTDAY:
            return USHORT(WeekFirstDay(y, DaysBeforeMonth(y, m) + d - 1, s));
        case WEEKCOUNT_FIRSTFULLWEEK:
            return USHORT(WeekFirstFullWeek(y, DaysBeforeMonth(y, m) + d - 1, s));
        default:
            return USHORT(WeekFirst4Days(y, m, d, s));
    }
}

USHORT Date::GetDaysInMonth() const {
    return USHORT(DaysInMonth(GetYear(), GetMonth()));
}

BOOL Date::IsLeapYear() const {
    return IsLeap(GetYear());
}

BOOL Date::IsValid() const {
    const USHORT d = GetDay(), m = GetMonth(), y = GetYear();
    if (m == 0 || m > 12 || d == 0 || d > GetDaysInMonth()) return FALSE;
    // The Gregorian calendar began on 1582-10-15.
    return y > 1582 || (y == 1582 && (m > 10 || (m == 10 && d > 14)));
}

Date& Date::operator+=(LONG days) {
    const INT64 n = INT64(GetDayNumber()) + days;
    if (n > MAX_ARITH_DAYNUMBER)
        nDate = 99991231;
    else if (n <= 0)
        nDate = 101;
    else
        nDate = PackedFromDayNumber(LONG(n));
    return *this;
}

Date& Date::operator-=(LONG days) {
    // Negated in 64 bits, so that the most negative count moves forward instead of wrapping.
    const INT64 n = INT64(GetDayNumber()) - days;
    if (n > MAX_ARITH_DAYNUMBER)
        nDate = 99991231;
    else if (n <= 0)
        nDate = 101;
    else
        nDate = PackedFromDayNumber(LONG(n));
    return *this;
}

Date Date::operator++(int) {
    const Date before(*this);
    nDate = StepForward(nDate, 1);
    return before;
}

Date Date::operator--(int) {
    const Date before(*this);
    nDate = StepBack(nDate, 1);
    return before;
}

Date operator+(const Date& d, LONG days) {
    Date r(d);
    r += days;
    return r;
}

Date operator-(const Date& d, LONG days) {
    Date r(d);
    r -= days;
    return r;
}

LONG operator-(const Date& a, const Date& b) {
    return a.GetDayNumber() - b.GetDayNumber();
}
