// Calendar dates.
//
// A `Date` is one unsigned 32-bit number, year * 10000 + month * 100 + day, so dates copy,
// compare and store as integers.  The calendar is the proleptic Gregorian one for every year.
// All arithmetic goes through a running day number in which 0001-01-01 is day 1 (a Monday);
// results are clamped to the range the arithmetic supports (see operator+=).
//
//   Date d(29, 2, 2024);                    // day, month, year; not checked
//   if (d.IsValid()) ...
//   d += 365;                               // 2025-02-28
//   LONG days = d - Date(1, 1, 2025);       // 58
//   USHORT week = d.GetWeekOfYear(MONDAY, WEEKCOUNT_FIRST4DAYWEEK);  // ISO 8601 week: 9
//
// Nothing here fails or reports an error.  A packed value may hold a day or month that does not
// exist; it is accepted everywhere and computed with arithmetically (months outside 1 to 12 have
// no days), and IsValid tells.
#ifndef QUARN_INTL_DATE_HPP
#define QUARN_INTL_DATE_HPP

#include <quarn/core/types.hpp>

// The day of the week, as Date::GetDayOfWeek gives it.  Both enums have a fixed underlying
// type so that any number a format record or a resource holds is a value of the enum: a start
// day counts modulo 7 and an unnamed rule is WEEKCOUNT_FIRST4DAYWEEK (Date::GetWeekOfYear).
enum DayOfWeek : USHORT {
    MONDAY = 0,
    TUESDAY = 1,
    WEDNESDAY = 2,
    THURSDAY = 3,
    FRIDAY = 4,
    SATURDAY = 5,
    SUNDAY = 6
};

// The rule that fixes week 1 of a year (Date::GetWeekOfYear).
enum WeekCountStart : USHORT {
    // Week 1 is the week that holds 1 January; the days of December in the week that holds the
    // next 1 January are in week 1 too.
    WEEKCOUNT_FIRSTDAY = 0,
    // Week 1 is the first week with at least four days in the new year (ISO 8601 for a Monday
    // start); the days before it belong to the last week of the previous year.
    WEEKCOUNT_FIRST4DAYWEEK = 1,
    // Week 1 is the first whole week, the one that begins on the first week start day of the
    // year; the days before it belong to the last week of the previous year.
    WEEKCOUNT_FIRSTFULLWEEK = 2
};

class Date {
public:
    // The largest day number that arithmetic yields as such (9957-06-27); a sum beyond it gives
    // 9999-12-31, and a result of 0 or below gives the packed date 101 (0000-01-01).
    static constexpr LONG MAX_ARITH_DAYNUMBER = 3636532;

    // Today's local date; 1900-01-01 when the system time cannot be converted.
    Date();
    // A packed value, stored unchecked.
    explicit Date(ULONG packed) : nDate(packed) {}
    // Day, month and year, stored unchecked as year * 10000 + month * 100 + day.
    Date(USHORT day, USHORT month, USHORT year)
        : nDate(ULONG(year) * 10000 + ULONG(month) * 100 + day) {}

    void SetDate(ULONG packed) { nDate = packed; }
    ULONG GetDate() const { return nDate; }

    // Each setter keeps the other two fields; the day and month are taken mod 100, the year
    // mod 10000.
    void SetDay(USHORT day);
    void SetMonth(USHORT month);
    void SetYear(USHORT year);
    USHORT GetDay() const { return USHORT(nDate % 100); }
    USHORT GetMonth() const { return USHORT((nDate / 100) % 100); }
    USHORT GetYear() const { return USHORT(nDate / 10000); }

    // The running day number: 0001-01-01 is day 1, 0000-12-31 day 0.  Defined for every
    // packed value (the day and the months before the date's month are added as they stand).
    LONG GetDayNumber() const {
        const ULONG q = nDate / 100, year = q / 100, month = q % 100, day = nDate % 100;
        if (month - 1 >= 12) return ImplOddMonthDayNumber();
        // Inline, as it is at the heart of all date arithmetic; intl/date.cpp counts the same
        // way.  Days from 1 March of the year -400: the leap day ends a year, every value is
        // non-negative, and January and February belong to the year before.
        const ULONG jan = month <= 2;
        const ULONG y = year + 400 - jan;
        const ULONG century = y / 100;
        const ULONG yearDays = 1461 * y / 4 - century + century / 4;
        const ULONG monthDays = (979 * (month + 12 * jan) - 2919) / 32;
        return LONG(yearDays + monthDays + day - 1 - (305 + 146097));
    }
    // Sets the date from a day number, clamped to 1 (0001-01-01) to 3652059 (9999-12-31).
    void SetDayNumber(LONG dayNumber);

    DayOfWeek GetDayOfWeek() const;
    USHORT GetDayOfYear() const;
    // The week of the year for weeks that begin on `start`, by `rule`; a rule value other than
    // 0 and 2 counts as WEEKCOUNT_FIRST4DAYWEEK.
    USHORT GetWeekOfYear(DayOfWeek start = MONDAY,
                         WeekCountStart rule = WEEKCOUNT_FIRST4DAYWEEK) const;
    // The days of the date's month: 0 for a month outside 1 to 12.
    USHORT GetDaysInMonth() const;
    BOOL IsLeapYear() const;
    // True for an existing day on or after 1582-10-15.
    BOOL IsValid() const;

    // Move by a number of days: a resulting day number above MAX_ARITH_DAYNUMBER gives
    // 9999-12-31, one of 0 or below gives the packed date 101.  The result is always a valid
    // packed date, also for an invalid date moved by 0 days.
    Date& operator+=(LONG days);
    Date& operator-=(LONG days);
    // One-day steps that return the date from before the step.  The step forward happens only
    // below day MAX_ARITH_DAYNUMBER, the step back only above day 1; otherwise the date stays.
    Date operator++(int);
    Date operator--(int);

    BOOL operator==(const Date& r) const { return nDate == r.nDate; }
    BOOL operator!=(const Date& r) const { return nDate != r.nDate; }
    BOOL operator<(const Date& r) const { return nDate < r.nDate; }
    BOOL operator>(const Date& r) const { return nDate > r.nDate; }
    BOOL operator<=(const Date& r) const { return nDate <= r.nDate; }
    BOOL operator>=(const Date& r) const { return nDate >= r.nDate; }

private:
    // GetDayNumber for a month outside 1 to 12.
    LONG ImplOddMonthDayNumber() const;

    ULONG nDate;
};

Date operator+(const Date& d, LONG days);
Date operator-(const Date& d, LONG days);
// The day number of `a` minus that of `b`.
LONG operator-(const Date& a, const Date& b);

#endif
