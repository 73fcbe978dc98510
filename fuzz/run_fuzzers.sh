#!/bin/bash
# Runs every fuzz target of a fuzz build for a while, a few at a time.
#
#   fuzz/run_fuzzers.sh BUILD_DIR [SECONDS] [PARALLEL] [TARGET...]
#
# Each target starts from the seed corpus (BUILD_DIR/fuzz-corpus/<target>)
# and keeps what it finds in BUILD_DIR/fuzz-work/<target>; crashes, leaks and
# sanitizer reports land in BUILD_DIR/fuzz-artifacts/<target>/ and the log in
# BUILD_DIR/fuzz-logs/<target>.log. Exit status 1 when any target failed.
set -u
build=${1:?usage: run_fuzzers.sh BUILD_DIR [SECONDS] [PARALLEL] [TARGET...]}
seconds=${2:-60}
parallel=${3:-4}
[ $# -gt 3 ] && shift 3 || set --
bin="$build/bin"
[ -x "$bin/fuzz_seeds" ] || { echo "no fuzz build in $build" >&2; exit 2; }
"$bin/fuzz_seeds" "$build/fuzz-corpus" || exit 2
targets=${*:-$(cd "$bin" && ls fuzz_* | grep -v '^fuzz_seeds$')}

run_one() {
    t=$1
    mkdir -p "$build/fuzz-work/$t" "$build/fuzz-artifacts/$t" "$build/fuzz-logs"
    "$bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/fuzz-artifacts/$t/" \
        "$build/fuzz-work/$t" "$build/fuzz-corpus/$t" >"$build/fuzz-logs/$t.log" 2>&1
    rc=$?
    echo "$t: exit $rc, $(grep -E '^stat::number_of_executed_units' "$build/fuzz-logs/$t.log" | awk '{print $2}') runs"
    return $rc
}

failed=0
running=0
for t in $targets; do
    run_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait -n 2>/dev/null || true
        running=$((running - 1))
    fi
done
wait
for t in $targets; do
    if ls "$build/fuzz-artifacts/$t/" 2>/dev/null | grep -q .; then
        echo "findings of $t: $(ls "$build/fuzz-artifacts/$t/" | tr '\n' ' ')"
        failed=1
    fi
done
exit $failed
