// Times of day, durations, a date with a time, and the process's clock services.
//
// A `Time` is one signed 32-bit number, sign * (hours * 1000000 + minutes * 10000 + seconds * 100
// + hundredths): a time of day or a signed duration.  Hours are not reduced at a day, so 23:00 +
// 02:00 is 25:00.  The fields are read from the absolute value.  `DateTime` is a `Date` followed
// by a `Time` whose arithmetic keeps the time within one day and carries whole days into the
// date.
//
//   Time t(1, 30, 0, 0);                    // 01:30:00.00
//   t -= Time(2, 0, 0, 0);                  // -00:30:00.00
//   DateTime dt(Date(31, 12, 2024), Time(23, 0, 0, 0));
//   dt += Time(2, 0, 0, 0);                 // 2025-01-01 01:00:00.00
//   Time offset = Time::GetUTCOffset();     // e.g. 01:00 one hour east of UTC
//
// Nothing here fails or reports an error.  Packed values that would exceed 2147483647 in
// magnitude (more than 2147:48:36.47) are held at that magnitude, keeping their sign.
#ifndef QUARN_INTL_TIME_HPP
#define QUARN_INTL_TIME_HPP

#include <quarn/core/types.hpp>
#include <quarn/intl/date.hpp>

class Time {
public:
    // The current local time to the second (hundredths 0); 0 when the system time cannot be
    // converted.
    Time();
    // A packed value, stored unchecked.
    explicit Time(LONG packed) : nTime(packed) {}
    // Normalises upward: hundredths carry into seconds, seconds into minutes, minutes into
    // hours; the hours are kept as they come.
    Time(ULONG hour, ULONG min, ULONG sec = 0, ULONG hundredths = 0);

    void SetTime(LONG packed) { nTime = packed; }
    LONG GetTime() const { return nTime; }

    // Each setter keeps the other fields and the sign (a zero time counts as positive).
    void SetHour(USHORT hour);          // taken as it is
    void SetMin(USHORT min);            // mod 60
    void SetSec(USHORT sec);            // mod 60
    void Set100Sec(USHORT hundredths);  // mod 100
    // Fields of the absolute value.
    USHORT GetHour() const;
    USHORT GetMin() const;
    USHORT GetSec() const;
    USHORT Get100Sec() const;

    // The signed count of hundredths of a second.
    LONG GetHundredths() const;
    // Milliseconds, signed; held at the LONG range for times above 596 hours.
    LONG GetMSFromTime() const;
    // Sets the time to |ms| / 10 hundredths, negated when ms is negative.
    void MakeTimeFromMS(LONG ms);

    // Sum or difference of the two hundredths counts.
    Time& operator+=(const Time& t);
    Time& operator-=(const Time& t);

    BOOL operator==(const Time& r) const { return nTime == r.nTime; }
    BOOL operator!=(const Time& r) const { return nTime != r.nTime; }
    BOOL operator<(const Time& r) const { return nTime < r.nTime; }
    BOOL operator>(const Time& r) const { return nTime > r.nTime; }
    BOOL operator<=(const Time& r) const { return nTime <= r.nTime; }
    BOOL operator>=(const Time& r) const { return nTime >= r.nTime; }

    // The local offset from UTC in hours and minutes, negative west of UTC, daylight saving
    // included.  The offset is cached for the process and computed again when more than six
    // minutes of GetSystemTicks have passed (or the counter went back), so a change of the
    // zone is seen within six minutes.
    static Time GetUTCOffset();
    // Milliseconds of elapsed real time from a fixed point, modulo 4294967295: never 0xFFFFFFFF.
    static ULONG GetSystemTicks();
    // Milliseconds of processor time used by the process, modulo 4294967295.
    static ULONG GetProcessTicks();

    // The time of a signed hundredths count: Time(0, 0, 0, |n|), negated when n is negative.
    static Time FromHundredths(INT64 hundredths);

private:
    LONG nTime;
};

Time operator+(const Time& a, const Time& b);
Time operator-(const Time& a, const Time& b);

class DateTime : public Date, public Time {
public:
    // Today and now, from one reading of the clock (so that midnight cannot fall between the
    // date and the time).  1900-01-01 00:00 when the system time cannot be converted.
    DateTime();
    // The date at 00:00:00.00.  Explicit: a Date does not silently become a DateTime (the
    // comparisons of DateTime take only DateTime; compare GetDatePart() with a Date).
    explicit DateTime(const Date& date) : Date(date), Time(LONG(0)) {}
    DateTime(const Date& date, const Time& time) : Date(date), Time(time) {}

    // Dates first (unsigned packed values), then on equal dates the times (signed).
    BOOL operator==(const DateTime& r) const;
    BOOL operator!=(const DateTime& r) const { return !(*this == r); }
    BOOL operator<(const DateTime& r) const;
    BOOL operator>(const DateTime& r) const { return r < *this; }
    BOOL operator<=(const DateTime& r) const { return !(r < *this); }
    BOOL operator>=(const DateTime& r) const { return !(*this < r); }
    // True when a <= this <= b.
    BOOL IsBetween(const DateTime& a, const DateTime& b) const;

    // Seconds from the start of `origin` (0 when the date is before it): the days between them
    // times 86400 plus the time's hours, minutes and seconds of its absolute value, hundredths
    // dropped; the sum wraps modulo 2^32 for spans of more than 136 years.
    ULONG GetSecFromDateTime(const Date& origin) const;
    // Sets the date and time to `origin` plus `sec` seconds (the date clamped as by
    // Date::operator+=).
    void MakeDateTimeFromSec(const Date& origin, ULONG sec);

    // Adds or subtracts a duration; the time stays within 00:00:00.00 to 23:59:59.99 and whole
    // days move the date with the bounded one-day steps of Date (so the date stops at
    // Date::MAX_ARITH_DAYNUMBER and at day 1).
    DateTime& operator+=(const Time& t);
    DateTime& operator-=(const Time& t);
    // A DateTime would pass as its time part; say GetTimePart() when that is meant.
    DateTime& operator+=(const DateTime&) = delete;
    DateTime& operator-=(const DateTime&) = delete;

    const Date& GetDatePart() const { return *this; }
    const Time& GetTimePart() const { return *this; }
};

// A copy with the date moved by a number of days (clamped as by Date::operator+=), the time
// unchanged.
DateTime operator+(const DateTime& dt, LONG days);
DateTime operator-(const DateTime& dt, LONG days);
DateTime operator+(const DateTime& dt, const Time& t);
DateTime operator-(const DateTime& dt, const Time& t);
// Without these, a DateTime on the right would pass as its time part.  The days between two
// DateTimes are GetDatePart() - GetDatePart().
DateTime operator+(const DateTime&, const DateTime&) = delete;
DateTime operator-(const DateTime&, const DateTime&) = delete;

#endif
