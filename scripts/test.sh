#!/usr/bin/env bash
# Configures, builds and tests the library twice: a normal build (build/), then one with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/). Any failure stops the run
# with a non-zero exit.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

step() { printf '\n==> %s\n' "$*"; }

run_preset() {
    local preset="$1"
    step "configure ($preset)"
    cmake --preset "$preset"
    step "build ($preset)"
    cmake --build --preset "$preset" --parallel "$jobs"
    step "test ($preset)"
    ctest --preset "$preset" --parallel "$jobs"
}

run_preset default

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
run_preset asan

