#!/usr/bin/env bash
# Builds the benchmark suite (Release, -O2) in build-bench/ and runs it: five repetitions of
# every benchmark, then one table of the medians with the target each must show. Extra
# arguments go to the benchmark program (for example --benchmark_filter=Check).
# Raw results: build-bench/bench-results.csv.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=build-bench
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -g -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -g -DNDEBUG" \
    -DCLI_BUILD_BENCH=ON -DCLI_BUILD_TESTS=OFF -DCLI_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" --target cli_bench --parallel "$jobs" >/dev/null

results="$build/bench-results.csv"
echo "running the benchmarks (5 repetitions each; the medians are shown) ..."
"$build/bench/cli_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$results" --benchmark_out_format=csv "$@" >/dev/null

# The CSV holds a context header, then name,iterations,real_time,cpu_time,time_unit,
# bytes_per_second,items_per_second,label,... No field holds a comma.
awk -F, '
function ns(t, unit) { return unit == "ns" ? t : unit == "us" ? t * 1e3 : unit == "ms" ? t * 1e6 : t * 1e9 }
function show(t) {
    if (t < 1e3) return sprintf("%.1f ns", t)
    if (t < 1e6) return sprintf("%.2f us", t / 1e3)
    return sprintf("%.2f ms", t / 1e6)
}
function rate(b) { return b >= 1e9 ? sprintf("%.2f GB/s", b / 1e9) : sprintf("%.0f MB/s", b / 1e6) }
function verdict(ok) { return ok ? "met" : "MISSED" }
function row(what, value, target, result) { printf "%-44s %14s   %-24s %s\n", what, value, target, result }
$1 ~ /_median"$/ {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name); sub(/\/manual_time$/, "", name)
    t[name] = ns($3, $5); bps[name] = $6
}
END {
    printf "%-44s %14s   %-24s %s\n", "benchmark (medians of 5 runs)", "median", "target", "result"
    printf "%-44s %14s   %-24s %s\n", "-----------------------------------------", "-------------", "------------------------", "------"
    row("typical: 5 roles x 10 rules, per check", show(t["BM_CheckTypical"]), "<= 1 us", verdict(t["BM_CheckTypical"] <= 1e3))
    row("heavy: 32 roles x 64 rules, per check", show(t["BM_CheckHeavy"]), "<= 20 us", verdict(t["BM_CheckHeavy"] <= 2e4))
    row("static shortcut: network-admin, per check", show(t["BM_CheckStaticShortcut"]), "<= 50 ns", verdict(t["BM_CheckStaticShortcut"] <= 50))
    row("scopes: interface, VLAN, VRF, per check", show(t["BM_CheckScopes"]), "-", "")
    row("help: 64 entries of one line, in total", show(t["BM_HelpEntries64"]), "<= 50 us", verdict(t["BM_HelpEntries64"] <= 5e4))
    row("messages: encode 1,000 roles", rate(bps["BM_RoleListEncode"]), ">= 1 GB/s", verdict(bps["BM_RoleListEncode"] >= 1e9))
    row("messages: decode 1,000 roles", rate(bps["BM_RoleListDecode"]), ">= 1 GB/s", verdict(bps["BM_RoleListDecode"] >= 1e9))
    row("set-up: decode and copy a role of 65,536 rules", show(t["BM_DecodeAndCopyRoleOf64kRules"]), "< 50 ms", verdict(t["BM_DecodeAndCopyRoleOf64kRules"] > 0 && t["BM_DecodeAndCopyRoleOf64kRules"] < 5e7))
    row("set-up: user roles through the store, same role", show(t["BM_UserRoleSetUpOfRoleOf64kRules"]), "-", "")
    n = split("Union Subtract Subset", ops, " ")
    for (i = 1; i <= n; ++i) {
        small = t["BM_IntfList" ops[i] "/10000"]; big = t["BM_IntfList" ops[i] "/100000"]
        row("scope algebra: " tolower(ops[i]) ", 10^4 ranges", show(small), "", "")
        ratio = small > 0 ? big / small : 0
        row("scope algebra: " tolower(ops[i]) ", 10^5 ranges", show(big), sprintf("<= 12x 10^4 (%.1fx)", ratio), verdict(ratio > 0 && ratio <= 12))
    }
    for (r = 8; r <= 512; r *= 8) {
        v = t["BM_CheckScaling/" r]
        row(sprintf("scaling: %d rules, per check", r), show(v), sprintf("%.1f ns per rule", v / r), "")
    }
    if (t["BM_CheckScaling/64"] > 0) {
        ratio = t["BM_CheckScaling/512"] / t["BM_CheckScaling/64"]
        row("scaling: 512 rules against 64 (8x the rules)", sprintf("%.1fx", ratio), "linear: <= 8x plus 20%", verdict(ratio <= 9.6))
    }
}' "$results"
