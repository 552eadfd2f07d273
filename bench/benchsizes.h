#pragma once

#include <benchmark/benchmark.h>

#include <QtGlobal>

// The input sizes of the benchmarks over text: 1 KiB, then up by factors of four to the
// largest size, which the environment variable KC_BENCH_MAX_SIZE sets (a number of bytes,
// optionally followed by K or M for KiB or MiB). Without it the largest size is 1 MiB,
// so that a plain run ends in a few seconds; KC_BENCH_MAX_SIZE=64M gives the full range,
// 1 KiB to 64 MiB. A value that cannot be read is reported on stderr and the default
// taken.
qint64 largestInputBytes();

// Registers one run per size, the size in bytes as the argument.
void textSizes(benchmark::internal::Benchmark* bench);

// Registers one run per size and per width 2 to 5: the size first, the width second.
void textSizesByWidth(benchmark::internal::Benchmark* bench);
