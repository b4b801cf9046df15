// Date: day numbers, validity, weekday, day of year, the week rules and the clamped arithmetic.
// The calendar results are judged by python3's datetime over the whole range of years.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <quarn/intl/date.hpp>
#include <string>
#include <vector>

#include "support/python.hpp"

namespace {

using quarntest::RunPython;

ULONG Le32(const std::string& s, size_t at) {
    return ULONG(BYTE(s[at])) | ULONG(BYTE(s[at + 1])) << 8 | ULONG(BYTE(s[at + 2])) << 16 |
           ULONG(BYTE(s[at + 3])) << 24;
}

// For every day of the years argv[1] to argv[2]: the packed date, weekday, day of year, days of
// the month, the ISO week (rule 1 with a Monday start) and rules 0 and 2 for a Monday and a
// Sunday start taken from strftime's %W and %U.  Output: the first day's ordinal, then 13
// bytes per day.
const char kSweepScript[] = R"PY(
import datetime, struct, sys, calendar
D = datetime.date
y0, y1 = int(sys.argv[1]), int(sys.argv[2])
def ordinal(y, m, d):
    # year 0 and year 10000 have the calendars of 400 and 9600 (146097 days, a whole number of weeks)
    if y < 1: return D(y + 400, m, d).toordinal() - 146097
    if y > 9999: return D(y - 400, m, d).toordinal() + 146097
    return D(y, m, d).toordinal()
def dec31(y, fmt):
    return int(D(y if y >= 1 else y + 400, 12, 31).strftime(fmt))
n0, n1 = ordinal(y0, 1, 1), ordinal(y1, 12, 31)
out = bytearray(struct.pack('<i', n0))
year = None
for n in range(n0, n1 + 1):
    d = D.fromordinal(n)
    if d.year != year:
        year = d.year
        nxt = ordinal(year + 1, 1, 1)
        jan1 = D(year, 1, 1).weekday()
        prevW, prevU = dec31(year - 1, '%W'), dec31(year - 1, '%U')
    U, W = map(int, d.strftime('%U %W').split())
    wd = d.weekday()
    # rule 0: %W/%U plus one unless 1 January starts the week; the week holding the next
    # 1 January is week 1.  Rule 2: %W/%U, week 0 being the previous year's last week.
    r0 = [1 if n - (wd - s) % 7 + 6 >= nxt else wk + (jan1 != s) for s, wk in ((0, W), (6, U))]
    r2 = [W or prevW, U or prevU]
    out += struct.pack('<IBHBBBBBB', year * 10000 + d.month * 100 + d.day, wd,
                       d.timetuple().tm_yday, calendar.monthrange(year, d.month)[1],
                       d.isocalendar()[1], r0[0], r0[1], r2[0], r2[1])
sys.stdout.buffer.write(out)
)PY";

class CalendarSweep : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(CalendarSweep, AgreesWithPythonDatetime) {
    const int y0 = GetParam().first, y1 = GetParam().second;
    const std::string out = RunPython(kSweepScript, std::to_string(y0) + " " + std::to_string(y1));
    ASSERT_GE(out.size(), 4u) << "python3 gave no output";
    ASSERT_EQ((out.size() - 4) % 13, 0u);
    const LONG first = LONG(Le32(out, 0));
    Date walk(1, 1, USHORT(y0));
    ASSERT_EQ(walk.GetDayNumber(), first);
    int failures = 0;
    for (size_t at = 4, i = 0; at < out.size() && failures < 20; at += 13, ++i) {
        const LONG n = first + LONG(i);
        const ULONG packed = Le32(out, at);
        const BYTE* r = reinterpret_cast<const BYTE*>(out.data() + at + 4);
        const int weekday = r[0], yday = r[1] | r[2] << 8, mdays = r[3], iso = r[4];
        const Date d(packed);
        Date back(ULONG(0));
        back.SetDayNumber(n);
        const bool gregorian = packed >= 15821015;
        const bool ok = d.GetDayNumber() == n && back.GetDate() == packed &&
                        walk.GetDate() == packed && d.GetDayOfWeek() == weekday &&
                        d.GetDayOfYear() == yday && d.GetDaysInMonth() == mdays &&
                        bool(d.IsValid()) == gregorian &&
                        d.GetWeekOfYear(MONDAY, WEEKCOUNT_FIRST4DAYWEEK) == iso &&
                        d.GetWeekOfYear(MONDAY, WEEKCOUNT_FIRSTDAY) == r[5] &&
                        d.GetWeekOfYear(SUNDAY, WEEKCOUNT_FIRSTDAY) == r[6] &&
                        d.GetWeekOfYear(MONDAY, WEEKCOUNT_FIRSTFULLWEEK) == r[7] &&
                        d.GetWeekOfYear(SUNDAY, WEEKCOUNT_FIRSTFULLWEEK) == r[8];
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "day " << n << " packed " << packed << ": number " << d.GetDayNumber()
                          << " back " << back.GetDate() << " walk " << walk.GetDate() << " weekday "
                          << d.GetDayOfWeek() << "/" << weekday << " yday " << d.GetDayOfYear()
                          << "/" << yday << " mdays " << d.GetDaysInMonth() << "/" << mdays
                          << " valid " << int(d.IsValid()) << " iso "
                          << d.GetWeekOfYear(MONDAY, WEEKCOUNT_FIRST4DAYWEEK) << "/" << iso
                          << " r0 " << d.GetWeekOfYear(MONDAY, WEEKCOUNT_FIRSTDAY) << ","
                          << d.GetWeekOfYear(SUNDAY, WEEKCOUNT_FIRSTDAY) << "/" << int(r[5]) << ","
                          << int(r[6]) << " r2 " << d.GetWeekOfYear(MONDAY, WEEKCOUNT_FIRSTFULLWEEK)
                          << "," << d.GetWeekOfYear(SUNDAY, WEEKCOUNT_FIRSTFULLWEEK) << "/"
                          << int(r[7]) << "," << int(r[8]);
        }
        // The one-day step and a one-day sum agree with the next day of the sweep.
        const Date before = walk++;
        if (n < Date::MAX_ARITH_DAYNUMBER) {
            EXPECT_EQ(before.GetDate(), packed);
            EXPECT_EQ((d + 1) - d, 1);
            EXPECT_EQ(walk.GetDayOfWeek(), (weekday + 1) % 7);
        } else {
            walk = Date(Le32(out, at + 13 < out.size() ? at + 13 : at));  // past the step's bound
        }
    }
}

// Each range is its own test so that ctest runs them side by side.
INSTANTIATE_TEST_SUITE_P(WholeRange, CalendarSweep,
                         ::testing::Values(std::make_pair(1, 1000), std::make_pair(1001, 2000),
                                           std::make_pair(2001, 3000), std::make_pair(3001, 4000),
                                           std::make_pair(4001, 5000), std::make_pair(5001, 6000),
                                           std::make_pair(6001, 7000), std::make_pair(7001, 8000),
                                           std::make_pair(8001, 9000), std::make_pair(9001, 9999)));

// The three rules for every start day, from their definitions: rule 0 counts weeks from the
// one holding 1 January, rule 1 from the one holding 4 January, rule 2 from the first start day
// on or after 1 January.  Output: the first day's ordinal, then 21 bytes per day (rule-major,
// start Monday to Sunday).
const char kRulesScript[] = R"PY(
import datetime, struct, sys
D = datetime.date
y0, y1 = int(sys.argv[1]), int(sys.argv[2])
def ordinal(y, m, d):
    if y < 1: return D(y + 400, m, d).toordinal() - 146097
    if y > 9999: return D(y - 400, m, d).toordinal() + 146097
    return D(y, m, d).toordinal()
def ws(n, s): return n - ((n - 1) - s) % 7       # first day of the week holding day n
def rule0(n, y, s):
    if ws(n, s) + 6 >= ordinal(y + 1, 1, 1): return 1
    return (ws(n, s) - ws(ordinal(y, 1, 1), s)) // 7 + 1
def rule1(n, y, s):
    w1 = lambda y: ws(ordinal(y, 1, 4), s)
    if n >= w1(y + 1): return 1
    return (ws(n, s) - w1(y if n >= w1(y) else y - 1)) // 7 + 1
def rule2(n, y, s):
    f = lambda y: ordinal(y, 1, 1) + (s - (ordinal(y, 1, 1) - 1)) % 7
    return (n - f(y if n >= f(y) else y - 1)) // 7 + 1
n0, n1 = ordinal(y0, 1, 1), ordinal(y1, 12, 31)
out = bytearray(struct.pack('<i', n0))
for n in range(n0, n1 + 1):
    y = D.fromordinal(n).year
    out += bytes(r(n, y, s) for r in (rule0, rule1, rule2) for s in range(7))
sys.stdout.buffer.write(out)
)PY";

TEST(WeekOfYear, EveryStartDayAgreesWithTheRulesDefinitions) {
    const std::pair<int, int> ranges[] = {{1, 30}, {1990, 2110}, {9970, 9999}};
    const WeekCountStart rules[] = {WEEKCOUNT_FIRSTDAY, WEEKCOUNT_FIRST4DAYWEEK,
                                    WEEKCOUNT_FIRSTFULLWEEK};
    for (const auto& range : ranges) {
        const std::string out = RunPython(
            kRulesScript, std::to_string(range.first) + " " + std::to_string(range.second));
        ASSERT_GE(out.size(), 4u) << "python3 gave no output";
        const LONG first = LONG(Le32(out, 0));
        int failures = 0;
        for (size_t at = 4, i = 0; at + 21 <= out.size() && failures < 20; at += 21, ++i) {
            Date d(ULONG(0));
            d.SetDayNumber(first + LONG(i));
            for (int r = 0; r < 3; ++r)
                for (int s = 0; s < 7; ++s)
                    if (d.GetWeekOfYear(DayOfWeek(s), rules[r]) != BYTE(out[at + r * 7 + s])) {
                        ++failures;
                        ADD_FAILURE() << d.GetDate() << " rule " << r << " start " << s << ": "
                                      << d.GetWeekOfYear(DayOfWeek(s), rules[r]) << ", expected "
                                      << int(BYTE(out[at + r * 7 + s]));
                    }
        }
    }
}

TEST(WeekOfYear, KnownWeeks) {
    struct Case {
        ULONG date;
        DayOfWeek start;
        WeekCountStart rule;
        USHORT week;
    } const cases[] = {
        {20041231, MONDAY, WEEKCOUNT_FIRST4DAYWEEK, 53},
        {20050102, MONDAY, WEEKCOUNT_FIRST4DAYWEEK, 53},  // last week of 2004
        {20081229, MONDAY, WEEKCOUNT_FIRST4DAYWEEK, 1},   // first week of 2009
        {20241231, MONDAY, WEEKCOUNT_FIRSTDAY, 1},        // 2025-01-01 is a Wednesday
        {20231231, MONDAY, WEEKCOUNT_FIRSTDAY, 53},       // 2024-01-01 starts a week
        // 2007-01-01 is a Monday: it begins week 1, and the week before is 2006's 52nd.
        {20061231, MONDAY, WEEKCOUNT_FIRSTFULLWEEK, 52},
        {20070101, MONDAY, WEEKCOUNT_FIRSTFULLWEEK, 1},
        {20070107, MONDAY, WEEKCOUNT_FIRSTFULLWEEK, 1},
        {20070108, MONDAY, WEEKCOUNT_FIRSTFULLWEEK, 2},
        {20080101, MONDAY, WEEKCOUNT_FIRSTFULLWEEK, 53},  // a Tuesday: still 2007's last week
        {20080107, MONDAY, WEEKCOUNT_FIRSTFULLWEEK, 1},
        // Year 0 (reached by the clamps) and year 1 follow the same calendar.
        {101, MONDAY, WEEKCOUNT_FIRST4DAYWEEK, 52},    // 0000-01-01, a Saturday
        {10101, SUNDAY, WEEKCOUNT_FIRSTFULLWEEK, 53},  // 0000-12-31 was a Sunday
        {99991231, MONDAY, WEEKCOUNT_FIRST4DAYWEEK, 52},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Date(c.date).GetWeekOfYear(c.start, c.rule), c.week)
            << c.date << " start " << c.start << " rule " << c.rule;
}

// A start day or a rule outside the named values (a record or a resource may hold any number)
// is a value of its enum all the same: the start counts modulo 7 and any rule but 0 and 2 is
// rule 1.
TEST(WeekOfYear, UnnamedStartsAndRulesFollowTheNamedOnes) {
    struct Case {
        DayOfWeek start;  // as a record holds it
        WeekCountStart rule;
        DayOfWeek namedStart;
        WeekCountStart namedRule;
    } const cases[] = {
        {DayOfWeek(7), WEEKCOUNT_FIRSTDAY, MONDAY, WEEKCOUNT_FIRSTDAY},
        {DayOfWeek(13), WEEKCOUNT_FIRSTFULLWEEK, SUNDAY, WEEKCOUNT_FIRSTFULLWEEK},
        {DayOfWeek(0xFFFF), WEEKCOUNT_FIRST4DAYWEEK, TUESDAY, WEEKCOUNT_FIRST4DAYWEEK},
        {MONDAY, WeekCountStart(3), MONDAY, WEEKCOUNT_FIRST4DAYWEEK},
        {SATURDAY, WeekCountStart(200), SATURDAY, WEEKCOUNT_FIRST4DAYWEEK},
        {DayOfWeek(9), WeekCountStart(0xFFFF), WEDNESDAY, WEEKCOUNT_FIRST4DAYWEEK},
    };
    for (ULONG packed : {20041231u, 20050102u, 20070101u, 20080101u, 20241231u}) {
        const Date d(packed);
        for (const Case& c : cases)
            EXPECT_EQ(d.GetWeekOfYear(c.start, c.rule), d.GetWeekOfYear(c.namedStart, c.namedRule))
                << packed << " start " << int(c.start) << " rule " << int(c.rule);
    }
}

TEST(Date, FieldsAndSetters) {
    Date d(5, 3, 2024);
    EXPECT_EQ(d.GetDate(), 20240305u);
    EXPECT_EQ(d.GetDay(), 5);
    EXPECT_EQ(d.GetMonth(), 3);
    EXPECT_EQ(d.GetYear(), 2024);
    d.SetYear(12345);
    EXPECT_EQ(d.GetDate(), 23450305u);
    d.SetDay(131);
    EXPECT_EQ(d.GetDate(), 23450331u);
    d.SetMonth(199);
    EXPECT_EQ(d.GetDate(), 23459931u);
    d.SetMonth(7);
    d.SetDay(0);
    EXPECT_EQ(d.GetDate(), 23450700u);
    // The largest packed value keeps its fields within their widths.
    const Date top(0xFFFFFFFFu);
    EXPECT_EQ(top.GetDay(), 95);
    EXPECT_EQ(top.GetMonth(), 72);
    EXPECT_EQ(top.GetYear(), 36280);  // 429496 held in 16 bits
}

TEST(Date, ValidityAndMonthLengths) {
    struct Case {
        ULONG date;
        bool valid;
        USHORT daysInMonth;
    } const cases[] = {
        {15821015, true, 31},  {15821014, false, 31}, {15830101, true, 31},  {20000229, true, 29},
        {19000229, false, 28}, {20240229, true, 29},  {20230229, false, 28}, {20241301, false, 0},
        {20240100, false, 31}, {20240000, false, 0},  {20249901, false, 0},  {20240431, false, 30},
        {99991231, true, 31},  {101, false, 31},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bool(Date(c.date).IsValid()), c.valid) << c.date;
        EXPECT_EQ(Date(c.date).GetDaysInMonth(), c.daysInMonth) << c.date;
    }
}

TEST(Date, DatesThatDoNotExistComputeWithoutReadingPastTheMonths) {
    // Months 0 and 13 to 99 have no days: the day of year counts the day on top of the months
    // before, and the day number follows.
    EXPECT_EQ(Date(20230000).GetDayOfYear(), 0);
    EXPECT_EQ(Date(20231301).GetDayOfYear(), 366);
    EXPECT_EQ(Date(20249915).GetDayOfYear(), 381);
    EXPECT_EQ(Date(20231301).GetDayNumber(), Date(20240101).GetDayNumber());
    EXPECT_EQ(Date(20230132).GetDayNumber(), Date(20230201).GetDayNumber());
    Date d(20230230);
    d += 0;  // arithmetic hands back a date that exists
    EXPECT_EQ(d.GetDate(), 20230302u);
    for (ULONG month = 0; month <= 99; ++month) {
        const Date x(2023 * 10000 + month * 100 + 40);
        EXPECT_LE(x.GetDayOfWeek(), SUNDAY);
        const USHORT w1 = x.GetWeekOfYear(MONDAY, WEEKCOUNT_FIRST4DAYWEEK);
        EXPECT_GE(w1, 1) << x.GetDate();
    }
}

TEST(Date, DayNumbersAtTheEnds) {
    EXPECT_EQ(Date(10101).GetDayNumber(), 1);
    EXPECT_EQ(Date(10101).GetDayOfWeek(), MONDAY);
    EXPECT_EQ(Date(20000101).GetDayOfWeek(), SATURDAY);
    EXPECT_EQ(Date(99570627).GetDayNumber(), 3636532);
    EXPECT_EQ(Date(99991231).GetDayNumber(), 3652059);
    // Year 0 is the leap year before year 1: 0000-12-31 is day 0, a Sunday, and 0000-01-01
    // day -365, a Saturday.
    EXPECT_EQ(Date(1231).GetDayNumber(), 0);
    EXPECT_EQ(Date(1231).GetDayOfWeek(), SUNDAY);
    EXPECT_EQ(Date(101).GetDayNumber(), -365);
    EXPECT_EQ(Date(101).GetDayOfWeek(), SATURDAY);
    EXPECT_EQ(Date(10101) - Date(1231), 1);

    Date d(ULONG(0));
    const std::pair<LONG, ULONG> set[] = {{1, 10101},          {0, 10101},
                                          {-5, 10101},         {3652059, 99991231},
                                          {3652060, 99991231}, {730120, 20000101}};
    for (const auto& c : set) {
        d.SetDayNumber(c.first);
        EXPECT_EQ(d.GetDate(), c.second) << c.first;
    }
}

TEST(Date, ClampedArithmetic) {
    struct Case {
        ULONG date;
        LONG days;
        ULONG expect;
    } const cases[] = {
        {10102, -1, 10101},  // day 1 converts back to 0001-01-01
        {10101, 0, 10101},
        {10101, -1, 101},  // day 0 and below: the packed date 101
        {10101, -2147483647 - 1, 101},
        {101, 1, 101},  // 0000-01-01 is day -365: still below day 1
        {99570626, 1, 99570627},
        {99570627, 0, 99570627},
        {99570627, 1, 99991231},   // day 3636533 and beyond: 9999-12-31
        {99991231, 0, 99991231},   // already beyond the arithmetic's range
        {99991231, -1, 99991231},  // day 3652058: still beyond it
        {20000101, 2147483647, 99991231},
        {20240228, 1, 20240229},
        {20230228, 1, 20230301},
        {20241231, 1, 20250101},
        {20240301, -366, 20230301},
    };
    for (const Case& c : cases) {
        Date d(c.date);
        d += c.days;
        EXPECT_EQ(d.GetDate(), c.expect) << c.date << " += " << c.days;
        EXPECT_EQ((Date(c.date) + c.days).GetDate(), c.expect) << c.date << " + " << c.days;
        if (c.days != -2147483647 - 1) {
            EXPECT_EQ((Date(c.date) - (-c.days)).GetDate(), c.expect) << c.date << " - " << -c.days;
        }
    }
    Date d(20000101);
    d -= -2147483647 - 1;  // the most negative count moves forward without wrapping
    EXPECT_EQ(d.GetDate(), 99991231u);
    EXPECT_EQ(Date(20240301) - Date(20230301), 366);
    EXPECT_EQ(Date(20230301) - Date(20240301), -366);
}

TEST(Date, OneDayStepsStopAtTheirBounds) {
    struct Case {
        ULONG date;
        ULONG afterIncrement;
        ULONG afterDecrement;
    } const cases[] = {
        {99570627, 99570627, 99570626},
        {99570626, 99570627, 99570625},
        {99991231, 99991231, 99991230},  // beyond the forward bound, above the back one
        {10101, 10102, 10101},
        {10102, 10103, 10101},
        {101, 102, 101},  // year 0 steps forward, never back
        {20240229, 20240301, 20240228},
    };
    for (const Case& c : cases) {
        Date d(c.date);
        EXPECT_EQ(d++.GetDate(), c.date);
        EXPECT_EQ(d.GetDate(), c.afterIncrement) << c.date;
        Date e(c.date);
        EXPECT_EQ(e--.GetDate(), c.date);
        EXPECT_EQ(e.GetDate(), c.afterDecrement) << c.date;
    }
}

TEST(Date, DefaultIsTodaysLocalDate) {
    auto today = [] {
        const time_t now = time(nullptr);
        struct tm t;
        localtime_r(&now, &t);
        return ULONG(t.tm_year + 1900) * 10000 + ULONG(t.tm_mon + 1) * 100 + ULONG(t.tm_mday);
    };
    const ULONG before = today();
    const Date d;
    const ULONG after = today();
    EXPECT_TRUE(d.GetDate() == before || d.GetDate() == after);
    EXPECT_TRUE(d.IsValid());
}

TEST(Date, OrderIsThePackedOrder) {
    EXPECT_LT(Date(20231231), Date(20240101));
    EXPECT_GT(Date(20240101), Date(20231231));
    EXPECT_LE(Date(20240101), Date(20240101));
    EXPECT_GE(Date(20240101), Date(20240101));
    EXPECT_NE(Date(20240101), Date(20240102));
    EXPECT_LT(Date(20240101), Date(0xFFFFFFFFu));  // compared unsigned
}

}  // namespace
