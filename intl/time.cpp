// Time: the packed time of day or duration, and the process's clock services.
#include <atomic>
#include <climits>
#include <ctime>
#include <quarn/intl/time.hpp>

#include "intl/date_impl.hpp"

namespace {

constexpr INT64 kMaxPacked = INT32_MAX;

// A packed magnitude held at the type's largest value, with its sign.
LONG PackSigned(bool negative, UINT64 magnitude) {
    const INT64 m = magnitude > UINT64(kMaxPacked) ? kMaxPacked : INT64(magnitude);
    return LONG(negative ? -m : m);
}

UINT64 Magnitude(LONG packed) {
    return packed < 0 ? UINT64(-INT64(packed)) : UINT64(packed);
}

constexpr UINT64 kTickModulus = 4294967295u;  // not 2^32: the counter never shows 0xFFFFFFFF

// The UTC-offset cache.  Each word is read and written whole; a reader that sees the offset of
// one computation and the tick count of another still holds a valid offset.
constexpr LONG kOffsetNotComputed = INT32_MIN;
std::atomic<LONG> gOffsetMinutes{kOffsetNotComputed};
std::atomic<ULONG> gOffsetTicks{0};

}  // namespace

using namespace quarn_intl;

Time::Time() {
    struct tm t;
    nTime = ReadLocalNow(t) ? PackedTimeOf(t) : 0;
}

Time::Time(ULONG hour, ULONG min, ULONG sec, ULONG hundredths) {
    const UINT64 s = UINT64(sec) + hundredths / 100;
    const UINT64 m = UINT64(min) + s / 60;
    const UINT64 h = UINT64(hour) + m / 60;
    nTime = PackSigned(false, h * 1000000 + (m % 60) * 10000 + (s % 60) * 100 + hundredths % 100);
}

void Time::SetHour(USHORT hour) {
    const UINT64 v = Magnitude(nTime);
    nTime = PackSigned(nTime < 0, UINT64(hour) * 1000000 + v % 1000000);
}

void Time::SetMin(USHORT min) {
    const UINT64 v = Magnitude(nTime);
    nTime = PackSigned(nTime < 0, v / 1000000 * 1000000 + (min % 60) * 10000 + v % 10000);
}

void Time::SetSec(USHORT sec) {
    const UINT64 v = Magnitude(nTime);
    nTime = PackSigned(nTime < 0, v / 10000 * 10000 + (sec % 60) * 100 + v % 100);
}

void Time::Set100Sec(USHORT hundredths) {
    const UINT64 v = Magnitude(nTime);
    nTime = PackSigned(nTime < 0, v / 100 * 100 + hundredths % 100);
}

USHORT Time::GetHour() const {
    return USHORT(Magnitude(nTime) / 1000000);
}
USHORT Time::GetMin() const {
    return USHORT(Magnitude(nTime) / 10000 % 100);
}
USHORT Time::GetSec() const {
    return USHORT(Magnitude(nTime) / 100 % 100);
}
USHORT Time::Get100Sec() const {
    return USHORT(Magnitude(nTime) % 100);
}

LONG Time::GetHundredths() const {
    // At most 2147 * 360000 + 99 * 6000 + 99 * 100 + 99, well inside the LONG range.
    const LONG n =
        LONG(GetHour()) * 360000 + LONG(GetMin()) * 6000 + LONG(GetSec()) * 100 + LONG(Get100Sec());
    return nTime < 0 ? -n : n;
}

LONG Time::GetMSFromTime() const {
    const INT64 ms = INT64(GetHundredths()) * 10;
    return LONG(ms > INT32_MAX ? INT32_MAX : ms < -INT64(INT32_MAX) ? -INT32_MAX : ms);
}

void Time::MakeTimeFromMS(LONG ms) {
    *this = FromHundredths(INT64(ms) / 10);
}

Time Time::FromHundredths(INT64 hundredths) {
    const bool negative = hundredths < 0;
    const UINT64 a = negative ? UINT64(0) - UINT64(hundredths) : UINT64(hundredths);
    const UINT64 h = a / 360000;
    if (h > 2147) return Time(PackSigned(negative, UINT64(kMaxPacked)));
    return Time(PackSigned(negative,
                           h * 1000000 + (a / 6000 % 60) * 10000 + (a / 100 % 60) * 100 + a % 100));
}

Time& Time::operator+=(const Time& t) {
    *this = FromHundredths(INT64(GetHundredths()) + t.GetHundredths());
    return *this;
}

Time& Time::operator-=(const Time& t) {
    *this = FromHundredths(INT64(GetHundredths()) - t.GetHundredths());
    return *this;
}

Time operator+(const Time& a, const Time& b) {
    Time r(a);
    r += b;
    return r;
}

Time operator-(const Time& a, const Time& b) {
    Time r(a);
    r -= b;
    return r;
}

Time Time::GetUTCOffset() {
    const ULONG ticks = GetSystemTicks();
    LONG minutes = gOffsetMinutes.load(std::memory_order_relaxed);
    const ULONG cachedTicks = gOffsetTicks.load(std::memory_order_relaxed);
    if (minutes == kOffsetNotComputed || ticks - cachedTicks > 360000 || ticks < cachedTicks) {
        // tzset first: localtime_r alone need not notice a changed TZ.  tm_gmtoff is the
        // offset east of UTC with daylight saving already applied.
        tzset();
        struct tm t;
        minutes = ReadLocalNow(t) ? LONG(t.tm_gmtoff / 60) : 0;
        gOffsetMinutes.store(minutes, std::memory_order_relaxed);
        gOffsetTicks.store(ticks, std::memory_order_relaxed);
    }
    const Time offset(0, ULONG(minutes < 0 ? -minutes : minutes), 0, 0);
    return minutes < 0 ? Time(-offset.GetTime()) : offset;
}

ULONG Time::GetSystemTicks() {
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
    const UINT64 ms = UINT64(ts.tv_sec) * 1000 + UINT64(ts.tv_nsec) / 1000000;
    return ULONG(ms % kTickModulus);
}

ULONG Time::GetProcessTicks() {
    const clock_t c = clock();
    if (c == clock_t(-1)) return 0;
    const UINT64 ms = UINT64(c) * 1000 / CLOCKS_PER_SEC;
    return ULONG(ms % kTickModulus);
}
