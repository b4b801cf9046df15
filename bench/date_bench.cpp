// Date's day numbers against std::chrono's calendar doing the same conversions.
//
// Every case has a run "<case>/quarn" and a run "<case>/chrono"; the peer's label "target R" is
// the highest ratio (library time / peer time) the library aims at.
#include <benchmark/benchmark.h>

#include <chrono>
#include <quarn/intl/date.hpp>
#include <vector>

namespace {

namespace chr = std::chrono;

// Day 1 of the library's count is 0001-01-01; chrono counts from 1970-01-01.
constexpr int EPOCH_OFFSET = 719163;

// 4096 dates spread over the years 1 to 9999.
struct Dates {
    std::vector<Date> aDates;
    std::vector<chr::year_month_day> aYmd;
    std::vector<LONG> aDayNumbers;
    Dates() {
        unsigned x = 7;
        for (int i = 0; i < 4096; ++i) {
            x = x * 1103515245u + 12345u;
            unsigned nYear = 1 + (x >> 8) % 9999, nMonth = 1 + (x >> 4) % 12, nDay = 1 + x % 28;
            aDates.emplace_back(USHORT(nDay), USHORT(nMonth), USHORT(nYear));
            aYmd.emplace_back(chr::year(int(nYear)), chr::month(nMonth), chr::day(nDay));
            aDayNumbers.push_back(aDates.back().GetDayNumber());
        }
    }
};
const Dates& Data() {
    static const Dates a;
    return a;
}

void ToDayNumberQuarn(benchmark::State& state) {
    const std::vector<Date>& aDates = Data().aDates;
    for (auto _ : state) {
        for (const Date& d : aDates) benchmark::DoNotOptimize(d.GetDayNumber());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * aDates.size()));
}
void ToDayNumberChrono(benchmark::State& state) {
    const std::vector<chr::year_month_day>& aYmd = Data().aYmd;
    for (auto _ : state) {
        for (const chr::year_month_day& d : aYmd)
            benchmark::DoNotOptimize(chr::sys_days(d).time_since_epoch().count() + EPOCH_OFFSET);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * aYmd.size()));
    state.SetLabel("target 2.0");
}
BENCHMARK(ToDayNumberQuarn)->Name("Date/to_day_number/quarn");
BENCHMARK(ToDayNumberChrono)->Name("Date/to_day_number/chrono");

void FromDayNumberQuarn(benchmark::State& state) {
    const std::vector<LONG>& aNumbers = Data().aDayNumbers;
    for (auto _ : state) {
        for (LONG n : aNumbers) {
            Date d(0);
            d.SetDayNumber(n);
            benchmark::DoNotOptimize(d);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * aNumbers.size()));
}
void FromDayNumberChrono(benchmark::State& state) {
    const std::vector<LONG>& aNumbers = Data().aDayNumbers;
    for (auto _ : state) {
        for (LONG n : aNumbers) {
            chr::year_month_day d{chr::sys_days(chr::days(n - EPOCH_OFFSET))};
            // The same packed form the library's dates keep.
            benchmark::DoNotOptimize(unsigned(int(d.year())) * 10000 + unsigned(d.month()) * 100 +
                                     unsigned(d.day()));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * aNumbers.size()));
    state.SetLabel("target 2.0");
}
BENCHMARK(FromDayNumberQuarn)->Name("Date/from_day_number/quarn");
BENCHMARK(FromDayNumberChrono)->Name("Date/from_day_number/chrono");

}  // namespace

BENCHMARK_MAIN();
