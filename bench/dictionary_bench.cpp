// Speed of the dictionary loaders, each on a dictionary of its own line length into an
// array of 16-bit integers with bounds 0 to 99 in every dimension, and of the nibble-text
// decoder. Sizes are bytes of UTF-16 (benchsizes.h).

#include "benchsizes.h"
#include "inputs.h"

#include "utility/mycode.h"
#include "utility/varray.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QVariant>

namespace {

using Loader = void (mycode::*)(QVariant&, QString);

void zidianPk10(benchmark::State& state, Loader loader, int groups) {
    mycode code;
    const QString& text = benchinputs::sharedDictionaryText(groups, state.range(0));
    // Made once: the loaders only ever set cells to 1, so a second load changes nothing.
    QVariant array = QVariant::fromValue(
        VArray(VArray::ElementKind::Int16, QList<VArray::Bound>(groups, VArray::Bound{0, 99})));
    for (auto _ : state) {
        (code.*loader)(array, text);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK_CAPTURE(zidianPk10, 2x, &mycode::zidian_pk10_2x, 2)
    ->Apply(textSizes)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(zidianPk10, 3x, &mycode::zidian_pk10_3x, 3)
    ->Apply(textSizes)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(zidianPk10, 4x, &mycode::zidian_pk10_4x, 4)
    ->Apply(textSizes)
    ->Unit(benchmark::kMicrosecond);

void jiemiChina(benchmark::State& state) {
    mycode code;
    QString text = benchinputs::sharedNibbleText(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(code.jiemi_china(text));
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(jiemiChina)->Apply(textSizes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
