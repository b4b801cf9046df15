// DateTime: a date with a time of day, and whole days carried between them.
#include <ctime>
#include <quarn/intl/time.hpp>

#include "intl/date_impl.hpp"

using namespace quarn_intl;

namespace {
constexpr INT64 kHundredthsPerDay = 8640000;
}

// Date and time come from one clock reading, so they cannot straddle midnight; if it fails, the
// time stays 0.
DateTime::DateTime() : Date(ULONG(0)), Time(LONG(0)) {
    struct tm t;
    if (ReadLocalNow(t)) {
        SetDate(PackedDateOf(t));
        SetTime(PackedTimeOf(t));
    } else {
        SetDate(19000101);
    }
}

BOOL DateTime::operator==(const DateTime& r) const {
    return GetDate() == r.GetDate() && GetTime() == r.GetTime();
}

BOOL DateTime::operator<(const DateTime& r) const {
    if (GetDate() != r.GetDate()) return GetDate() < r.GetDate();
    return GetTime() < r.GetTime();
}

BOOL DateTime::IsBetween(const DateTime& a, const DateTime& b) const {
    return *this >= a && *this <= b;
}

// Counts from midnight of the origin and drops hundredths: 01:00:05 on the day after it gives
// 86400 + 3600 + 5 = 90005.
ULONG DateTime::GetSecFromDateTime(const Date& origin) const {
    if (GetDatePart() < origin) return 0;
    const LONG days = *this - origin;
    if (days < 0) return 0;  // a packed date after the origin that does not exist
    const UINT64 sec =
        UINT64(days) * 86400 + ULONG(GetHour()) * 3600 + ULONG(GetMin()) * 60 + GetSec();
    return ULONG(sec);
}

void DateTime::MakeDateTimeFromSec(const Date& origin, ULONG sec) {
    const ULONG r = sec % 86400;
    SetDate(origin.GetDate());
    // r / 60 can reach 1439, so this relies on Time's constructor carrying minutes into hours.
    SetTime(Time(0, r / 60, r % 60, 0).GetTime());
    Date::operator+=(LONG(sec / 86400));
}

// The signed sum of both times is split into whole days, which move the date, and a remainder that
// becomes the time: 23:00 plus 2:00 is 9000000 hundredths, one day and 01:00. At the bounds of
// StepForward and StepBack the date stops, but the time is still replaced.
DateTime& DateTime::operator+=(const Time& t) {
    const LONG x = (GetTimePart() + t).GetHundredths();
    if (x > 0) {
        SetDate(StepForward(GetDate(), LONG(x / kHundredthsPerDay)));
        SetTime(FromHundredths(x % kHundredthsPerDay).GetTime());
    } else if (x < 0) {
        const INT64 a = -INT64(x);
        SetDate(StepBack(GetDate(), LONG(a / kHundredthsPerDay)));
        const INT64 rest = a % kHundredthsPerDay;
        if (rest == 0) {
            // A whole number of days back: midnight of the day reached, not 24:00 of the day
            // before it.
            SetTime(0);
        } else {
            // A partial day back lands in the previous day, counted from its end: -360000 gives
            // 8640000 - 360000, or 23:00.
            SetDate(StepBack(GetDate(), 1));
            SetTime(FromHundredths(kHundredthsPerDay - rest).GetTime());
        }
    } else {
        SetTime(0);
    }
    return *this;
}

DateTime& DateTime::operator-=(const Time& t) {
    return *this += Time(0) - t;
}

DateTime operator+(const DateTime& dt, LONG days) {
    DateTime r(dt);
    // The cast selects Date's day-count operator, leaving the time of day untouched.
    static_cast<Date&>(r) += days;
    return r;
}

DateTime operator-(const DateTime& dt, LONG days) {
    DateTime r(dt);
    static_cast<Date&>(r) -= days;
    return r;
}

DateTime operator+(const DateTime& dt, const Time& t) {
    DateTime r(dt);
    r += t;
    return r;
}

DateTime operator-(const DateTime& dt, const Time& t) {
    DateTime r(dt);
    r -= t;
    return r;
}
