// Speed of the text work on every request: escaping the data and decoding the reply.

#include "benchsizes.h"
#include "inputs.h"

#include "platform/ansicodec.h"
#include "utility/mycode.h"

#include <benchmark/benchmark.h>

namespace {

// Times Escape and the GBK codec in both directions. Three benchmarks take a repeat count and
// build their input from one request-like sample before the timed loop, so only the conversion is
// measured; the last takes a size in bytes and uses the shared mixed text. Throughput counts input
// bytes, not output.
QString sampleText(int repeats) {
    QString text;
    for (int i = 0; i < repeats; ++i) {
        text += QStringLiteral("[*]2[*]123456[*]许小鹿.陈一舟爱你一万年[*]10001[*]a.b@qq.com[*]");
    }
    return text;
}

void escapeMessage(benchmark::State& state) {
    mycode code;
    const QString text = sampleText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(code.Escape(text));
    }
    // Two bytes per UTF-16 unit: one repeat is 52 units, so 104 bytes an iteration.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(escapeMessage)->Arg(1)->Arg(64)->Arg(4096);

void decodeGbkReply(benchmark::State& state) {
    AnsiCodec codec("GBK");
    const QByteArray bytes = codec.encode(sampleText(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(codec.decode(bytes));
    }
    // The input is already bytes, so nothing is doubled: one repeat is 63, as its 11 Chinese
    // characters take two each.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(decodeGbkReply)->Arg(1)->Arg(64)->Arg(4096);

void encodeGbkText(benchmark::State& state) {
    AnsiCodec codec("GBK");
    const QString text = sampleText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(codec.encode(text));
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(encodeGbkText)->Arg(1)->Arg(64)->Arg(4096);

// Escape over pasted mixed text, from 1 KiB of UTF-16 to the largest size (benchsizes.h).
void escapeMixedText(benchmark::State& state) {
    mycode code;
    // The reference stays valid because the text lives in a static map for the whole process.
    const QString& text = benchinputs::sharedMixedText(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(code.Escape(text));
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(escapeMixedText)->Apply(textSizes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
