#!/usr/bin/env bash
# The main job: builds the policy checker (in build-demo/, quietly, only what changed),
# compiles the example site configuration into a role store in a temporary directory, and
# runs the site's policy test on it: every decision, then a summary line.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=build-demo
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
log="$(mktemp)"
store="$(mktemp -d)"
trap 'rm -rf "$store" "$log"' EXIT

quietly() {
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        echo "demo: '$*' failed" >&2
        exit 2
    fi
}

if [[ ! -f $build/CMakeCache.txt ]]; then
    echo "demo: configuring $build/ (first run)"
    quietly cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCLI_BUILD_TESTS=OFF
fi
quietly cmake --build "$build" --target cli-policy --parallel "$jobs"

tool="$build/tools/cli-policy"
"$tool" compile examples/site.conf --store "$store"
"$tool" test --store "$store" examples/site.policy
