#!/usr/bin/env bash
# One fuzz target as a ctest test (fuzztests.cmake.in adds one per target):
#
#   run_target.sh SECONDS FUZZER SEEDS FOLDER
#
# Runs FUZZER for SECONDS from its own corpus in FOLDER/corpus/ (where libFuzzer writes
# what it finds new) and the seeds in SEEDS (only read). Findings land in FOLDER as crash-*,
# leak-*, timeout-* or oom-*, and libFuzzer's output in FOLDER/log.txt. Each input may take
# 10 s and 2 GiB at most.
#
# The last line printed is the target's report, which scripts/fuzz shows as it is: "passed"
# when the run found nothing and ended well, else "FAILED" with what it found and the path
# of the log, each with its time, executions, executions per second, edges covered and
# corpus size. A failed run prints its log before that line, for ctest --output-on-failure:
# the end of it, without libFuzzer's notes and progress lines, so that the broken property
# or the sanitizer's report shows. Exit status 0 only when the run passed.
set -uo pipefail
if [ $# -ne 4 ]; then
    echo "usage: run_target.sh SECONDS FUZZER SEEDS FOLDER" >&2
    exit 2
fi
seconds="$1" fuzzer="$2" seeds="$3" dir="$4"
target="$(basename "$fuzzer")"
log="$dir/log.txt"

if [ ! -x "$fuzzer" ]; then
    printf '%-20s  FAILED: no %s (build the target first)\n' "$target" "$fuzzer"
    exit 1
fi
mkdir -p "$dir/corpus" || exit 1
# Findings newer than this are this run's; older ones stay for the developer to look at.
touch "$dir/started" || exit 1

# AddressSanitizer keeps freed memory aside to catch late uses; a smaller store than its
# 256 MiB keeps ten targets at once within a few GiB (ASAN_OPTIONS set outside wins).
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=64}"

begun="$(date +%s)"
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/" "$dir/corpus" "$seeds" >"$log" 2>&1 || status=$?
elapsed=$(($(date +%s) - begun))

# libFuzzer's closing figures.
statOf() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
executions="$(statOf number_of_executed_units)"
rate="$(statOf average_exec_per_sec)"
# The closing DONE line has the final figure; a run that stopped at a finding has none, and
# its last report stands instead.
coverage="$(sed -n 's/.*DONE *cov: \([0-9]*\).*/\1/p' "$log" | tail -1)"
[ -z "$coverage" ] && coverage="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' "$log" | tail -1)"
entries="$(find "$dir/corpus" -type f | wc -l)"
findings="$(find "$dir" -maxdepth 1 -newer "$dir/started" \
    \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) \
    -printf '%f\n' | sort | paste -sd ' ')"
figures="$(printf '%s s; %s executions, %s/s; %s edges covered; corpus %s' "$elapsed" \
    "${executions:-0}" "${rate:-0}" "${coverage:-0}" "$entries")"

# What went wrong, from the log.
showLog() { grep -v -E '^(INFO: |#[0-9]+[[:space:]])' "$log" | tail -n 60; }

if [ -n "$findings" ]; then
    showLog
    printf '%-20s  FAILED: found %s (log: %s)  (%s)\n' "$target" "$findings" "$log" "$figures"
    exit 1
elif [ "$status" -ne 0 ]; then
    showLog
    printf '%-20s  FAILED: exit status %s (log: %s)  (%s)\n' "$target" "$status" "$log" \
        "$figures"
    exit 1
fi
printf '%-20s  passed  (%s)\n' "$target" "$figures"
