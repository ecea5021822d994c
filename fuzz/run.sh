#!/usr/bin/env bash
# Builds the fuzz harnesses (the message readers, the permission check, the role store's
# manifest reader and the role daemon's request reader) with clang through CMake
# (-DCLI_BUILD_FUZZ=ON, from the library's objects) and runs each one for a bounded time.
# Exits non-zero on any finding (crash, leak, undefined behaviour, failed round trip,
# timeout) or build failure.
#
#   fuzz/run.sh [SECONDS]   run every harness for SECONDS (default 60)
#   fuzz/run.sh --corpus    rewrite the seed corpus fuzz/corpus/ with the library's writers
#
# FUZZ_BUILD_DIR (default build-fuzz) holds the build, working corpora and artifacts;
# FUZZ_JOBS (default: every processor) bounds the parallel compiles.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build-fuzz}
cxx=${FUZZ_CXX:-clang++}
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
harnesses=(role_list comp_group locale check manifest daemon_request)

mode=run
seconds=60
case "${1:-}" in
    --corpus) mode=corpus ;;
    "") ;;
    *[!0-9]*) echo "usage: $0 [SECONDS] | --corpus" >&2; exit 2 ;;
    *) seconds=$1 ;;
esac

if ! command -v "$cxx" >/dev/null 2>&1; then
    echo "fuzz/run.sh: $cxx not found (the harnesses need clang with libFuzzer)" >&2
    exit 1
fi

# ---- harnesses, built by CMake from the library's objects (fuzz/CMakeLists.txt) ----
# FUZZ_CMAKE_ARGS adds configure options, e.g. -DCLI_NO_SHORTCUTS=ON for the reference road.
cc=${FUZZ_CC:-${cxx/clang++/clang}}
# shellcheck disable=SC2086
cmake -S "$root" -B "$out" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -fno-omit-frame-pointer" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g -fno-omit-frame-pointer" \
    -DCLI_SANITIZE=ON -DCLI_BUILD_FUZZ=ON -DCLI_BUILD_TESTS=OFF -DCLI_BUILD_TOOLS=OFF ${FUZZ_CMAKE_ARGS:-} >/dev/null

if [ "$mode" = corpus ]; then
    cmake --build "$out" --target cli_make_corpus --parallel "$jobs" >/dev/null
    rm -rf "$root/fuzz/corpus/role_list" "$root/fuzz/corpus/comp_group" "$root/fuzz/corpus/locale"
    "$out/fuzz/cli_make_corpus" "$root/fuzz/corpus" >/dev/null 2>&1
    ls -l "$root"/fuzz/corpus/*
    exit 0
fi

targets=()
for h in "${harnesses[@]}"; do targets+=("${h}_fuzz"); done
cmake --build "$out" --target "${targets[@]}" --parallel "$jobs" >/dev/null

# ---- runs ----
status=0
for h in "${harnesses[@]}"; do
    work="$out/corpus/$h"
    artifacts="$out/artifacts/$h/"
    mkdir -p "$work" "$artifacts"
    log="$out/$h.log"
    echo "== fuzzing $h for ${seconds}s"
    # -close_fd_mask=3: the readers' own stdout/stderr lines stay out of the log; the
    # fuzzer's and the sanitizers' reports still reach it.
    if "$out/fuzz/${h}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$artifacts" \
        "$work" "$root/fuzz/corpus/$h" >"$log" 2>&1; then
        result=ok
    else
        result=FINDING
        status=1
    fi
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "   $h: ${execs:-?} executions, $result"
    if [ "$result" != ok ]; then
        grep -E 'ERROR|SUMMARY|round trip differs|Test unit written' "$log" | head -20 || true
        echo "   full log: $log"
    fi
done
exit "$status"
