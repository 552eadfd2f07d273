// Speed of the number-list methods on pasted mixed text: only_str keeping the digits, and
// dd2345x_zhantie at each width. Sizes are bytes of UTF-16 (benchsizes.h).

#include "benchsizes.h"
#include "inputs.h"

#include "utility/mycode.h"

#include <benchmark/benchmark.h>

namespace {

void onlyStrDigits(benchmark::State& state) {
    mycode code;
    const QString& text = benchinputs::sharedMixedText(state.range(0));
    const QString digits = QStringLiteral("0123456789");
    for (auto _ : state) {
        benchmark::DoNotOptimize(code.only_str(text, digits));
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(onlyStrDigits)->Apply(textSizes)->Unit(benchmark::kMicrosecond);

// A set of many characters, so that the look-up in the set is not a short one.
void onlyStrLettersAndDigits(benchmark::State& state) {
    mycode code;
    const QString& text = benchinputs::sharedMixedText(state.range(0));
    const QString set =
        QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    for (auto _ : state) {
        benchmark::DoNotOptimize(code.only_str(text, set));
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(onlyStrLettersAndDigits)->Apply(textSizes)->Unit(benchmark::kMicrosecond);

void dd2345xZhantie(benchmark::State& state) {
    mycode code;
    const QString& text = benchinputs::sharedMixedText(state.range(0));
    const auto width = quint8(state.range(1));
    quint8 hang_cd = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(code.dd2345x_zhantie(text, width, hang_cd));
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(dd2345xZhantie)->Apply(textSizesByWidth)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
