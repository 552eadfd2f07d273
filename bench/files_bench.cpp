// Speed of read_data on a file of GBK mixed text in a temporary folder: opening, reading,
// decoding from the ANSI code page and trimming. Sizes are bytes of the file; it stays in
// the page cache, so this measures the method rather than the disk.

#include "benchsizes.h"
#include "inputs.h"

#include "utility/mycode.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

void readDataFile(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("mixed.txt"));
    const QByteArray bytes = benchinputs::mixedTextGbk(state.range(0));
    QFile file(path);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(bytes) != bytes.size()) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    file.close();
    mycode code;
    for (auto _ : state) {
        benchmark::DoNotOptimize(code.read_data(path));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(readDataFile)->Apply(textSizes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
