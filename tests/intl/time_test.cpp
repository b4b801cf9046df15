// Time: the packed form, its fields and arithmetic with negative durations; the UTC offset under
// several zones, each in its own child process so that the process-wide cache starts empty; the
// tick counters.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <quarn/intl/time.hpp>
#include <sstream>
#include <string>

#include "support/python.hpp"

namespace {

using quarntest::RunCommand;
using quarntest::RunPython;

TEST(Time, ConstructorNormalisesUpward) {
    struct Case {
        ULONG h, m, s, hh;
        LONG packed;
    } const cases[] = {
        {0, 0, 0, 6000, 10000},     // 00:01:00.00
        {0, 59, 59, 100, 1000000},  // 01:00:00.00
        {30, 0, 0, 0, 30000000},    // hours are not reduced
        {23, 59, 59, 99, 23595999},
        {1, 125, 61, 250, 3060350},  // 03:06:03.50
        {2147, 48, 36, 47, 2147483647},
        {2147, 48, 36, 48, 2147483647},  // beyond the type: held at its largest value
        {4294967295u, 4294967295u, 4294967295u, 4294967295u, 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Time(c.h, c.m, c.s, c.hh).GetTime(), c.packed)
            << c.h << ":" << c.m << ":" << c.s << "." << c.hh;
}

TEST(Time, FieldsAreReadFromTheAbsoluteValue) {
    struct Case {
        LONG packed;
        USHORT h, m, s, hh;
        LONG hundredths, ms;
    } const cases[] = {
        {13050907, 13, 5, 9, 7, 4710907, 47109070},
        {-150, 0, 0, 1, 50, -150, -1500},
        {-1300000, 1, 30, 0, 0, -540000, -5400000},
        {2147483647, 2147, 48, 36, 47, 773211647, 2147483647},  // ms held at the LONG range
        {-2147483647 - 1, 2147, 48, 36, 48, -773211648, -2147483647},
        {997599, 0, 99, 75, 99, 601599, 6015990},  // fields as they stand
    };
    for (const Case& c : cases) {
        const Time t(c.packed);
        EXPECT_EQ(t.GetHour(), c.h) << c.packed;
        EXPECT_EQ(t.GetMin(), c.m) << c.packed;
        EXPECT_EQ(t.GetSec(), c.s) << c.packed;
        EXPECT_EQ(t.Get100Sec(), c.hh) << c.packed;
        EXPECT_EQ(t.GetHundredths(), c.hundredths) << c.packed;
        EXPECT_EQ(t.GetMSFromTime(), c.ms) << c.packed;
    }
}

TEST(Time, SettersKeepTheOtherFieldsAndTheSign) {
    enum Field { HOUR, MIN, SEC, HUNDREDTHS };
    struct Case {
        LONG packed;
        Field field;
        USHORT value;
        LONG expect;
    } const cases[] = {
        {-1300000, HOUR, 5, -5300000},       // stays negative
        {0, HOUR, 7, 7000000},               // zero counts as positive
        {12345678, HOUR, 3000, 2147483647},  // 3000 hours do not fit: held at the largest value
        {12345678, MIN, 75, 12155678},       // mod 60
        {-12345678, MIN, 0, -12005678},
        {12345678, SEC, 61, 12340178},
        {12345678, HUNDREDTHS, 199, 12345699},
        {-5, HUNDREDTHS, 7, -7},
    };
    for (const Case& c : cases) {
        Time t(c.packed);
        switch (c.field) {
            case HOUR:
                t.SetHour(c.value);
                break;
            case MIN:
                t.SetMin(c.value);
                break;
            case SEC:
                t.SetSec(c.value);
                break;
            case HUNDREDTHS:
                t.Set100Sec(c.value);
                break;
        }
        EXPECT_EQ(t.GetTime(), c.expect) << c.packed << " field " << c.field << " " << c.value;
    }
}

TEST(Time, MillisecondsBothWays) {
    const std::pair<LONG, LONG> cases[] = {
        {-1505, -150},
        {1505, 150},
        {9, 0},
        {-9, 0},
        {3600000, 1000000},
        {-2147483647 - 1, -596312364},  // -596:31:23.64
        {86400000, 24000000},
    };
    for (const auto& c : cases) {
        Time t(LONG(1));
        t.MakeTimeFromMS(c.first);
        EXPECT_EQ(t.GetTime(), c.second) << c.first;
    }
}

TEST(Time, ArithmeticWithNegativeValues) {
    struct Case {
        LONG a, b, sum, difference;
    } const cases[] = {
        {23000000, 2000000, 25000000, 21000000},  // no wrap at a day
        {1300000, 2000000, 3300000, -300000},
        {-1300000, 2000000, 300000, -3300000},
        {-1300000, -2000000, -3300000, 300000},
        {-150, 150, 0, -300},
        {5999, 1, 10000, 5998},  // 00:00:59.99 + 0.01
        {0, -1, -1, 1},
        {995900, 100, 1400000, 1395800},          // 00:99:59.00: minutes as they stand
        {2147483647, 2147483647, 2147483647, 0},  // held at the largest value
        {-2147483647, 2147483647, 0, -2147483647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((Time(c.a) + Time(c.b)).GetTime(), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ((Time(c.a) - Time(c.b)).GetTime(), c.difference) << c.a << " - " << c.b;
        Time t(c.a);
        t += Time(c.b);
        EXPECT_EQ(t.GetTime(), c.sum);
        t = Time(c.a);
        t -= Time(c.b);
        EXPECT_EQ(t.GetTime(), c.difference);
    }
}

// python3's timedelta judges sums and differences of packed times whose fields may stand
// outside their ranges (minutes and seconds up to 99).
TEST(Time, ArithmeticAgreesWithPythonTimedelta) {
    const char script[] = R"PY(
import datetime, random
random.seed(11)
def packed(td):
    us = td // datetime.timedelta(microseconds=1)
    neg, a = us < 0, abs(us) // 10000
    v = a // 360000 * 1000000 + a // 6000 % 60 * 10000 + a // 100 % 60 * 100 + a % 100
    return -v if neg else v
def value(p):
    a = abs(p)
    td = datetime.timedelta(hours=a // 1000000, minutes=a // 10000 % 100,
                            seconds=a // 100 % 100, milliseconds=a % 100 * 10)
    return -td if p < 0 else td
for _ in range(3000):
    p = [random.choice((1, -1)) * (random.randrange(1000) * 1000000 + random.randrange(100) * 10000
         + random.randrange(100) * 100 + random.randrange(100)) for _ in range(2)]
    print(p[0], p[1], packed(value(p[0]) + value(p[1])), packed(value(p[0]) - value(p[1])))
)PY";
    std::istringstream in(RunPython(script));
    LONG a, b, sum, difference;
    int rows = 0;
    while (in >> a >> b >> sum >> difference) {
        ++rows;
        EXPECT_EQ((Time(a) + Time(b)).GetTime(), sum) << a << " + " << b;
        EXPECT_EQ((Time(a) - Time(b)).GetTime(), difference) << a << " - " << b;
    }
    EXPECT_GT(rows, 0) << "python3 gave no output";
}

TEST(Time, DefaultIsTheLocalTimeToTheSecond) {
    const time_t now = time(nullptr);
    const Time t;
    struct tm lt;
    localtime_r(&now, &lt);
    EXPECT_EQ(t.Get100Sec(), 0);
    EXPECT_LT(t.GetHour(), 24);
    // Within a few seconds of the reading before it (modulo midnight).
    const LONG before = lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec;
    const LONG seen = t.GetHour() * 3600 + t.GetMin() * 60 + t.GetSec();
    EXPECT_LE((seen - before + 86400) % 86400, 5);
}

// Runs `body` in a child process with TZ set to `zone` and returns the packed time it writes.
LONG InChildWithZone(const char* zone, LONG (*body)()) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("TZ", zone, 1);
        const LONG v = body();
        const ssize_t w = write(fds[1], &v, sizeof v);
        _exit(w == sizeof v ? 0 : 1);
    }
    close(fds[1]);
    LONG v = -1;
    const ssize_t r = read(fds[0], &v, sizeof v);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return r == sizeof v && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? v : -1;
}

LONG OffsetNow() {
    return Time::GetUTCOffset().GetTime();
}

// The offset in effect now, as python3 sees it under the same TZ: hours and minutes packed.
LONG PythonOffset(const std::string& zone) {
    const std::string out =
        RunCommand("TZ='" + zone +
                   "' python3 -c 'import time; o = time.localtime().tm_gmtoff; a = abs(o) // 60; "
                   "print((-1 if o < 0 else 1) * (a // 60 * 1000000 + a % 60 * 10000))'");
    return out.empty() ? -1 : LONG(std::stol(out));
}

TEST(UTCOffset, UnderSeveralZones) {
    // POSIX zone strings: no zone data needed.  The sign in TZ is west-positive.
    const std::pair<const char*, LONG> fixed[] = {
        {"UTC0", 0},
        {"EST5", -5000000},
        {"IST-5:30", 5300000},
        {"NPT-5:45", 5450000},
        {"<-0330>3:30", -3300000},
        {"<+14>-14", 14000000},
        {"<-12>12", -12000000},
    };
    for (const auto& c : fixed) EXPECT_EQ(InChildWithZone(c.first, OffsetNow), c.second) << c.first;

    // Zones with daylight saving, northern and southern: one of them is on summer time now, and
    // the offset must include it.
    const char* const seasonal[] = {"CET-1CEST,M3.5.0,M10.5.0/3", "AEST-10AEDT,M10.1.0,M4.1.0/3",
                                    "NZST-12NZDT,M9.5.0,M4.1.0/3", "PST8PDT,M3.2.0,M11.1.0"};
    for (const char* zone : seasonal) {
        const LONG expect = PythonOffset(zone);
        ASSERT_NE(expect, -1) << "python3 gave no output";
        EXPECT_EQ(InChildWithZone(zone, OffsetNow), expect) << zone;
    }
}

LONG OffsetAfterZoneChange() {
    const LONG first = Time::GetUTCOffset().GetTime();
    setenv("TZ", "EST5", 1);
    tzset();
    const LONG second = Time::GetUTCOffset().GetTime();
    // The cache holds the first offset for six minutes.
    return first == second ? second : -2;
}

TEST(UTCOffset, CachedAcrossAZoneChange) {
    EXPECT_EQ(InChildWithZone("IST-5:30", OffsetAfterZoneChange), 5300000);
}

// The process-wide offset cache filled and read from several threads at once: every thread
// sees the same offset (ThreadSanitizer judges the cache itself).
TEST(UTCOffset, SharedCacheFromSeveralThreads) {
    std::vector<LONG> seen(8, -1);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] {
            for (int k = 0; k < 100; ++k) seen[i] = Time::GetUTCOffset().GetTime();
            Time::GetSystemTicks();
            Time::GetProcessTicks();
        });
    for (std::thread& t : threads) t.join();
    for (LONG v : seen) EXPECT_EQ(v, Time::GetUTCOffset().GetTime());
}

TEST(Ticks, CountersAdvanceAndStayBelowTheirModulus) {
    const ULONG t0 = Time::GetSystemTicks();
    struct timespec pause = {0, 30 * 1000000};
    nanosleep(&pause, nullptr);
    const ULONG t1 = Time::GetSystemTicks();
    EXPECT_NE(t0, 0xFFFFFFFFu);
    EXPECT_NE(t1, 0xFFFFFFFFu);
    // A monotonic count: at least the 30 ms slept (the modulus passes once in 49 days).
    if (t1 >= t0) {
        EXPECT_GE(t1 - t0, 30u);
    }

    const ULONG p0 = Time::GetProcessTicks();
    volatile ULONG sink = 0;
    for (ULONG i = 0; i < 20000000; ++i) sink = sink + i;
    const ULONG p1 = Time::GetProcessTicks();
    EXPECT_GE(p1, p0);
    EXPECT_NE(p1, 0xFFFFFFFFu);
}

}  // namespace
