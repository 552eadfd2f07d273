// The size range of the benchmarks over text.

#include "benchsizes.h"

#include "inputs.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

namespace {

// Reads the size limit from the environment once and turns it into benchmark arguments; both
// registration functions climb from 1 KiB by fours until they pass it.
constexpr qint64 kSmallest = qint64(1) << 10;
constexpr qint64 kDefaultLargest = qint64(1) << 20;

}  // namespace

qint64 largestInputBytes() {
    static const qint64 largest = [] {
        const char* text = std::getenv("KC_BENCH_MAX_SIZE");
        if (text == nullptr || *text == '\0') {
            return kDefaultLargest;
        }
        const qint64 size = benchinputs::byteSize(QByteArray(text));
        // byteSize gives 0 for unreadable text, so this one comparison catches both that and sizes
        // under 1K.
        if (size < kSmallest) {
            std::fprintf(stderr, "KC_BENCH_MAX_SIZE=%s: not a size of 1K or more, using 1M\n",
                         text);
            return kDefaultLargest;
        }
        return size;
    }();
    return largest;
}

void textSizes(benchmark::internal::Benchmark* bench) {
    bench->ArgName("bytes");
    // A limit between steps is not run itself: 5K registers 1024 and 4096, since 16384 exceeds it.
    for (qint64 size = kSmallest; size <= largestInputBytes(); size *= 4) {
        bench->Arg(size);
    }
}

void textSizesByWidth(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"bytes", "width"});
    for (int width = 2; width <= 5; ++width) {
        for (qint64 size = kSmallest; size <= largestInputBytes(); size *= 4) {
            bench->Args({size, width});
        }
    }
}
