#!/usr/bin/env bash
# Builds the fuzz harnesses (the message readers and the permission check) with clang++
# straight from the library sources and runs each one for a bounded time. Exits non-zero on any finding (crash, leak, undefined
# behaviour, failed round trip, timeout) or build failure.
#
#   fuzz/run.sh [SECONDS]   run every harness for SECONDS (default 60)
#   fuzz/run.sh --corpus    rewrite the seed corpus fuzz/corpus/ with the library's writers
#
# FUZZ_BUILD_DIR (default build-fuzz) holds objects, harnesses, working corpora and artifacts.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build-fuzz}
cxx=${FUZZ_CXX:-clang++}
jobs=$(nproc 2>/dev/null || echo 2)
harnesses=(role_list comp_group locale check)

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

# The generated header cli_system/version.h, as the CMake build makes it.
cmake -DCLI_VERSION_INCLUDE_DIR="$out/include" -P "$root/cmake/version_header.cmake"

common=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all
        -I"$root/include" -I"$out/include" -I"$root/src" -I"$root/fuzz")

# ---- library objects, instrumented for coverage ----
mkdir -p "$out/obj"
mapfile -t sources < <(cd "$root" && ls src/*/*.cpp platform/*.cpp)
printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} sh -c '
    obj="$1/obj/$(echo "$2" | tr / _).o"
    exec "$3" $4 -fsanitize=fuzzer-no-link -w -c "$5/$2" -o "$obj"
' _ "$out" {} "$cxx" "${common[*]}" "$root"
objects=()
for s in "${sources[@]}"; do objects+=("$out/obj/$(echo "$s" | tr / _).o"); done

if [ "$mode" = corpus ]; then
    "$cxx" "${common[@]}" -fsanitize=fuzzer-no-link "$root/fuzz/make_corpus.cpp" "${objects[@]}" -ldl \
        -o "$out/make_corpus"
    rm -rf "$root/fuzz/corpus/role_list" "$root/fuzz/corpus/comp_group" "$root/fuzz/corpus/locale"
    "$out/make_corpus" "$root/fuzz/corpus" >/dev/null 2>&1
    ls -l "$root"/fuzz/corpus/*
    exit 0
fi

# ---- harnesses ----
for h in "${harnesses[@]}"; do
    "$cxx" "${common[@]}" -fsanitize=fuzzer "$root/fuzz/${h}_fuzz.cpp" "${objects[@]}" -ldl -o "$out/${h}_fuzz"
done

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
    if "$out/${h}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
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
