// DateTime: whole days carried between the time and the date, the clamps at both ends of the
// date range, ordering, and seconds from an origin; judged by python3's datetime where it can.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <quarn/intl/time.hpp>
#include <sstream>
#include <string>

#include "support/python.hpp"

namespace {

using quarntest::RunPython;

// The time is a packed number of hours, minutes, seconds and hundredths, two digits each below the
// hours: 12345678 is 12:34:56.78. It is signed, so a negative number stands for a negative
// duration.
DateTime At(ULONG date, LONG time) {
    return DateTime(Date(date), Time(time));
}

// The time of day wraps even where the date is held at a bound. From 99570627 at 23:00, adding two
// hours keeps the date but still gives 01:00.
TEST(DateTime, AddAndSubtractCarryWholeDays) {
    struct Case {
        ULONG date;
        LONG time;
        // One duration serves both directions: the sum columns add it and the difference columns
        // subtract it. In the last row it is 2147 hours 48:36.47, which is 89 days and
        // 11:48:36.47, so the sum moves 89 days on while the difference borrows a ninetieth day
        // and ends at 12:11:23.53.
        LONG delta;
        ULONG sumDate;
        LONG sumTime;
        ULONG differenceDate;
        LONG differenceTime;
    } const cases[] = {
        // 23:00 + 02:00 is the next day at 01:00; 23:00 - 02:00 stays on the day.
        {20241231, 23000000, 2000000, 20250101, 1000000, 20241231, 21000000},
        // 10:00 - 11:00 is the previous day at 23:00, - 35:00 two days back at 23:00.
        {20240301, 10000000, 11000000, 20240301, 21000000, 20240229, 23000000},
        {20240301, 10000000, 35000000, 20240302, 21000000, 20240228, 23000000},
        // A whole number of days below zero: midnight, never 24:00 of the day before.
        {20240301, 0, 24000000, 20240302, 0, 20240229, 0},
        {20240301, 10000000, 34000000, 20240302, 20000000, 20240229, 0},
        {20240301, 0, 48000000, 20240303, 0, 20240228, 0},
        {20240301, 0, 0, 20240301, 0, 20240301, 0},
        {20240301, 0, 1, 20240301, 1, 20240229, 23595999},
        {20240301, 12000000, 12000000, 20240302, 0, 20240301, 0},
        // Negative durations added.
        {20240301, 1000000, -2000000, 20240229, 23000000, 20240301, 3000000},
        // The date stops at the one-day steps' bounds.
        {99570627, 23000000, 2000000, 99570627, 1000000, 99570627, 21000000},
        {99570626, 23000000, 50000000, 99570627, 1000000, 99570624, 21000000},
        {10101, 1000000, 2000000, 10101, 3000000, 10101, 23000000},
        {10102, 1000000, 50000000, 10104, 3000000, 10101, 23000000},
        // Hours far beyond a day, held at the type's largest value.
        {20240101, 0, 2147483647, 20240330, 11483647, 20231003, 12112353},
    };
    for (const Case& c : cases) {
        DateTime dt = At(c.date, c.time);
        dt += Time(c.delta);
        EXPECT_EQ(dt.GetDate(), c.sumDate) << c.date << " " << c.time << " + " << c.delta;
        EXPECT_EQ(dt.GetTime(), c.sumTime) << c.date << " " << c.time << " + " << c.delta;
        // The compound operators change dt, so the subtraction starts again from the original
        // value.
        dt = At(c.date, c.time);
        dt -= Time(c.delta);
        EXPECT_EQ(dt.GetDate(), c.differenceDate) << c.date << " " << c.time << " - " << c.delta;
        EXPECT_EQ(dt.GetTime(), c.differenceTime) << c.date << " " << c.time << " - " << c.delta;
        // The binary forms agree with the assignments.
        EXPECT_TRUE(At(c.date, c.time) + Time(c.delta) == At(c.sumDate, c.sumTime));
        EXPECT_TRUE(At(c.date, c.time) - Time(c.delta) == At(c.differenceDate, c.differenceTime));
    }
}

// python3's datetime + timedelta over random dates, times and durations of either sign.
TEST(DateTime, ArithmeticAgreesWithPythonDatetime) {
    // Durations are drawn in hundredths of a second: under a day, under 2000 hours, or whole days
    // up to 87, the last to hit exact midnights. The years 1600 to 9950 keep results clear of both
    // date bounds. 87 days pack to 2088000000, which still fits a LONG, and the fixed seed repeats
    // the same cases.
    const char script[] = R"PY(
import datetime, random
random.seed(3)
lo, hi = datetime.datetime(1600, 1, 1), datetime.datetime(9950, 1, 1)
def packed_time(t):
    return t.hour * 1000000 + t.minute * 10000 + t.second * 100 + t.microsecond // 10000
for _ in range(5000):
    dt = lo + datetime.timedelta(days=random.randrange((hi - lo).days),
                                 milliseconds=10 * random.randrange(8640000))
    hund = random.choice((1, -1)) * random.choice(
        (random.randrange(8640000), random.randrange(2000 * 360000), 8640000 * random.randrange(88)))
    a = abs(hund)
    delta = a // 360000 * 1000000 + a // 6000 % 60 * 10000 + a // 100 % 60 * 100 + a % 100
    if hund < 0: delta = -delta
    r = dt + datetime.timedelta(milliseconds=10 * hund)
    d = lambda x: x.year * 10000 + x.month * 100 + x.day
    print(d(dt), packed_time(dt), delta, d(r), packed_time(r))
)PY";
    std::istringstream in(RunPython(script));
    ULONG date, resultDate;
    LONG time, delta, resultTime;
    int rows = 0;
    // Reading stops at the first row that does not parse, so empty output runs no checks at all;
    // the row count after the loop turns that into a failure.
    while (in >> date >> time >> delta >> resultDate >> resultTime) {
        ++rows;
        DateTime dt = At(date, time);
        dt += Time(delta);
        EXPECT_EQ(dt.GetDate(), resultDate) << date << " " << time << " += " << delta;
        EXPECT_EQ(dt.GetTime(), resultTime) << date << " " << time << " += " << delta;
        dt = At(date, time);
        // Subtracting the negated duration must land on the same result as adding it, which tests
        // borrowing and carrying against one expected value.
        dt -= Time(-delta);
        EXPECT_EQ(dt.GetDate(), resultDate) << date << " " << time << " -= " << -delta;
        EXPECT_EQ(dt.GetTime(), resultTime) << date << " " << time << " -= " << -delta;
    }
    EXPECT_GT(rows, 0) << "python3 gave no output";
}

TEST(DateTime, DaysMoveTheDateOnly) {
    // A leap day with an uneven time shows both effects: one day on is 1 March, 366 days back is
    // 28 February 2023, and the time comes through unchanged, even when the date is clamped.
    const DateTime dt = At(20240229, 12345678);
    EXPECT_TRUE(dt + 1 == At(20240301, 12345678));
    EXPECT_TRUE(dt - 366 == At(20230228, 12345678));
    EXPECT_TRUE(dt + 5000000 == At(99991231, 12345678));  // clamped as Date::operator+=
    EXPECT_TRUE(dt - 5000000 == At(101, 12345678));
    // The two values are only a hundredth of a second apart, yet their date parts differ by a
    // whole day because the times play no part.
    EXPECT_EQ(At(20240301, 0).GetDatePart() - At(20240229, 23595999).GetDatePart(), 1);
}

TEST(DateTime, OrderComparesDatesThenTimes) {
    struct Case {
        ULONG d1;
        LONG t1;
        ULONG d2;
        LONG t2;
        int order;  // -1 less, 0 equal, 1 greater
    } const cases[] = {
        {20240101, 23000000, 20240102, 0, -1},
        {20240102, 0, 20240101, 23000000, 1},
        {20240101, 1000000, 20240101, 1000001, -1},
        {20240101, -1, 20240101, 0, -1},  // times compared signed
        {20240101, 5, 20240101, 5, 0},
        {0xFFFFFFFFu, 0, 20240101, 0, 1},  // dates compared unsigned
    };
    // All six operators are held against the one order number, so a pair that contradict each
    // other cannot both pass.
    for (const Case& c : cases) {
        const DateTime a = At(c.d1, c.t1), b = At(c.d2, c.t2);
        EXPECT_EQ(bool(a < b), c.order < 0) << c.d1 << " " << c.t1;
        EXPECT_EQ(bool(a > b), c.order > 0) << c.d1 << " " << c.t1;
        EXPECT_EQ(bool(a <= b), c.order <= 0) << c.d1 << " " << c.t1;
        EXPECT_EQ(bool(a >= b), c.order >= 0) << c.d1 << " " << c.t1;
        EXPECT_EQ(bool(a == b), c.order == 0) << c.d1 << " " << c.t1;
        EXPECT_EQ(bool(a != b), c.order != 0) << c.d1 << " " << c.t1;
    }
    // Both ends belong to the range, and bounds given in reverse contain nothing, not even a value
    // lying between them.
    const DateTime lo = At(20240101, 0), hi = At(20240131, 23595999);
    EXPECT_TRUE(At(20240101, 0).IsBetween(lo, hi));
    EXPECT_TRUE(At(20240131, 23595999).IsBetween(lo, hi));
    EXPECT_FALSE(At(20240201, 0).IsBetween(lo, hi));
    EXPECT_FALSE(At(20231231, 23595999).IsBetween(lo, hi));
    EXPECT_FALSE(At(20240115, 0).IsBetween(hi, lo));
}

// Seconds from an origin both ways, judged by python3: the count wraps modulo 2^32 for spans
// beyond 136 years.
TEST(DateTime, SecondsFromAnOrigin) {
    // Spans reach 200 * 366 days, about 6.3 billion seconds, so some pass 2^32: 5000000000 seconds
    // become 705032704. The way back is computed from that wrapped count, so it may give an
    // earlier date than the one started from, and its hundredths are zero.
    const char script[] = R"PY(
import datetime, random
random.seed(5)
for _ in range(2000):
    o = datetime.date(random.randrange(1601, 2200), random.randrange(1, 13), random.randrange(1, 29))
    dt = datetime.datetime(o.year, o.month, o.day) + datetime.timedelta(
        seconds=random.randrange(200 * 366 * 86400), milliseconds=10 * random.randrange(100))
    sec = int((dt - datetime.datetime(o.year, o.month, o.day)).total_seconds() // 1) % 2**32
    back = datetime.datetime(o.year, o.month, o.day) + datetime.timedelta(seconds=sec)
    d = lambda x: x.year * 10000 + x.month * 100 + x.day
    t = lambda x: x.hour * 1000000 + x.minute * 10000 + x.second * 100 + x.microsecond // 10000
    print(d(o), d(dt), t(dt), sec, d(back), t(back))
)PY";
    std::istringstream in(RunPython(script));
    ULONG origin, date, sec, backDate;
    LONG time, backTime;
    int rows = 0;
    while (in >> origin >> date >> time >> sec >> backDate >> backTime) {
        ++rows;
        EXPECT_EQ(At(date, time).GetSecFromDateTime(Date(origin)), sec) << origin << " " << date;
        // The starting value is packed date 0, so a date or time left unset by MakeDateTimeFromSec
        // would show in the checks below.
        DateTime dt(Date(ULONG(0)));
        dt.MakeDateTimeFromSec(Date(origin), sec);
        EXPECT_EQ(dt.GetDate(), backDate) << origin << " + " << sec;
        EXPECT_EQ(dt.GetTime(), backTime) << origin << " + " << sec;
    }
    EXPECT_GT(rows, 0) << "python3 gave no output";

    EXPECT_EQ(At(20240101, 0).GetSecFromDateTime(Date(20240102)), 0u);            // origin after it
    // The packed time is minus 01:02:03.04; its sign and hundredths are dropped, leaving 3600 +
    // 120 + 3 seconds.
    EXPECT_EQ(At(20240101, -1020304).GetSecFromDateTime(Date(20240101)), 3723u);  // |time|
    DateTime dt(Date(ULONG(0)));
    dt.MakeDateTimeFromSec(Date(99570627), 86400u * 3);
    EXPECT_TRUE(dt == At(99991231, 0));  // clamped as Date::operator+=
}

// If the date and time came from separate clock readings, midnight could fall between them and
// pair the old date with the new time, which matches no single second.
TEST(DateTime, DefaultIsNowFromOneReading) {
    const time_t before = time(nullptr);
    const DateTime dt;
    const time_t after = time(nullptr);
    // The date and time must be those of one instant between the two readings.
    bool matched = false;
    // Each second from the first reading to the last is tried, so a clock tick during construction
    // does not fail the test.
    for (time_t t = before; t <= after && !matched; ++t) {
        struct tm lt;
        localtime_r(&t, &lt);
        // tm_year counts from 1900 and tm_mon from 0, hence the additions. The expected time has
        // zero hundredths, so a default DateTime must hold whole seconds.
        matched = dt.GetDate() == ULONG(lt.tm_year + 1900) * 10000 + ULONG(lt.tm_mon + 1) * 100 +
                                      ULONG(lt.tm_mday) &&
                  dt.GetTime() == lt.tm_hour * 1000000 + lt.tm_min * 10000 + lt.tm_sec * 100;
    }
    EXPECT_TRUE(matched) << dt.GetDate() << " " << dt.GetTime();
}

}  // namespace
