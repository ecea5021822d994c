#!/usr/bin/env bash
# Builds the login shell ush and cli-policy (in build-demo/, or $BUILD_DIR), starts the SSH
# lab on 127.0.0.1 (needs root: it adds two test users, removed again at the end) and replays
# the README's session transcript: two users with different roles, a few commands each.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${BUILD_DIR:-build-demo}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

log="$build/shell-demo-build.log"
mkdir -p "$build"
cmake -S . -B "$build" -DCLI_BUILD_TESTS=OFF >"$log" 2>&1 || { cat "$log"; exit 1; }
targets=(ush cli-policy)
roled=()
# The target list is read whole first: grep -q stopping early would break the pipe, and
# under pipefail the broken make would turn the test false and leave the daemon out.
help="$(cmake --build "$build" --target help)"
if grep -q '\bcli-roled\b' <<<"$help"; then
    targets+=(cli-roled)
fi
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}" >>"$log" 2>&1 || { cat "$log"; exit 1; }
if [[ " ${targets[*]} " == *" cli-roled "* ]]; then
    roled=(--roled "$build/daemon/cli-roled")
fi
exec python3 tests/shell/demo.py --ush "$build/shell/ush" --cli-policy "$build/tools/cli-policy" "${roled[@]}"
