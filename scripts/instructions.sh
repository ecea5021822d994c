#!/usr/bin/env bash
# Counts the instructions per call of the permission checks under callgrind: the typical
# and heavy profiles of the benchmark suite (per check_user_permission) and the 64 help
# entries (per check_help_entry_permission). Instruction counts do not move with the
# machine's load, so they are the figures the targets hold to.
#
#   scripts/instructions.sh [--against REV]
#   scripts/instructions.sh --lines typical|heavy|help
#
# Builds build-bench/ (Release, -O2) and prints one row per profile with its target. With
# --against REV the library of git revision REV is built as well (in build-against/) and
# measured with the same driver, side by side. With --lines every command line (or help entry)
# of one profile is counted on its own, to show where the profile's instructions go.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
rounds=20
against=""
lines=""
case "${1:-}" in
    --against) against="${2:?--against needs a revision}" ;;
    --lines) lines="${2:?--lines needs a profile}" ;;
    "") ;;
    *) echo "usage: $0 [--against REV | --lines PROFILE]" >&2; exit 2 ;;
esac
command -v valgrind >/dev/null || { echo "$0: valgrind is needed" >&2; exit 1; }

configure() {  # source dir, build dir
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release \
        "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -g -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -g -DNDEBUG" \
        -DCLI_BUILD_BENCH=ON -DCLI_BUILD_TESTS=OFF -DCLI_BUILD_TOOLS=OFF >/dev/null
}
configure . build-bench
cmake --build build-bench --target cli_instructions --parallel "$jobs" >/dev/null

if [ -n "$lines" ]; then
    k=0
    while out=$(mktemp) && LD_LIBRARY_PATH="$PWD/build-bench" valgrind --tool=callgrind --callgrind-out-file="$out" \
            --toggle-collect=measured_rounds ./build-bench/bench/cli_instructions "$lines" "$rounds" "$k" \
            >/dev/null 2>&1; do
        printf '%s line %2d %10s\n' "$lines" "$k" "$(printf "%'d" $(( $(sed -n 's/^summary: *//p' "$out") / rounds )))"
        rm -f "$out"
        k=$((k + 1))
    done
    rm -f "$out"
    exit 0
fi

libdirs=("$PWD/build-bench")
names=(now)
if [ -n "$against" ]; then
    src=build-against/src
    rm -rf "$src" && mkdir -p "$src"
    git archive "$against" | tar -x -C "$src"
    # The unpacked files bear REV's dates, which may be older than objects of another
    # revision left in the build: that build starts afresh.
    rm -rf build-against/build
    configure "$src" build-against/build
    cmake --build build-against/build --target cli_system cli_platform --parallel "$jobs" >/dev/null
    libdirs=("$PWD/build-against/build" "${libdirs[@]}")
    names=("$against" "${names[@]}")
fi

# Instructions per call of one profile against the library in a directory.
per_call() {  # libdir profile
    local out calls ir
    out=$(mktemp)
    calls=$(LD_LIBRARY_PATH="$1" valgrind --tool=callgrind --callgrind-out-file="$out" \
        --toggle-collect=measured_rounds ./build-bench/bench/cli_instructions "$2" "$rounds" 2>/dev/null)
    ir=$(sed -n 's/^summary: *//p' "$out")
    rm -f "$out"
    echo $(( (ir + calls / 2) / calls ))
}

printf '%-28s' "instructions per call"
for n in "${names[@]}"; do printf '%14s' "$n"; done
printf '%14s  %s\n' target result
for row in "typical:8000:typical, mean of 12 lines" "heavy:200000:heavy, per check" "help:8000:help, per entry"; do
    IFS=: read -r profile target label <<<"$row"
    printf '%-28s' "$label"
    value=0
    for d in "${libdirs[@]}"; do
        value=$(per_call "$d" "$profile")
        printf '%14s' "$(printf "%'d" "$value")"
    done
    printf '%14s  %s\n' "<= $(printf "%'d" "$target")" "$([ "$value" -le "$target" ] && echo met || echo MISSED)"
done
