#!/usr/bin/env bash
# Runs every test program of the suite under valgrind memcheck: a plain build (no
# sanitizers) in build-valgrind/, then each tests/*_test program once, in parallel, with
# full leak checking. A program fails when a test fails or valgrind finds an error: an
# invalid read or write, a use of uninitialised memory, or memory definitely or indirectly
# lost at exit. Logs go to build-valgrind/valgrind/<program>.log.
#
#   scripts/valgrind.sh [program-name-regex]
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=build-valgrind
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
filter="${1:-.}"

command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }

cmake -S . -B "$build" -DCLI_SANITIZE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$jobs" >/dev/null

logs="$build/valgrind"
rm -rf "$logs"
mkdir -p "$logs"

# Forked children (the session and catalogue tests run cases in child processes) are
# checked as well but stay silent; programs they exec run without valgrind.
export VALGRIND_OPTS="--error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \
--errors-for-leak-kinds=definite,indirect --track-origins=yes --child-silent-after-fork=yes \
--trace-children=no --num-callers=30 --suppressions=$PWD/scripts/valgrind.supp"
export logs

# Cases that cannot run under valgrind, by program. valgrind holds file descriptors of its
# own and refuses to lower RLIMIT_NOFILE to 0, which this case needs to make poll fail.
declare -A skip=(
    [session_forced_mode_test]="SessionForcedMode.FailedWaitIsNoAnswerAndReadsNothing"
)
skip_list=""
for prog in "${!skip[@]}"; do
    skip_list+="$prog=${skip[$prog]};"
done
export skip_list

run_one() {
    local prog="$1" name filter=()
    name="$(basename "$prog")"
    local entry
    IFS=';' read -ra entries <<<"$skip_list"
    for entry in "${entries[@]}"; do
        [[ "${entry%%=*}" == "$name" ]] && filter=("--gtest_filter=-${entry#*=}")
    done
    # The test programs find their plug-ins and data relative to the build tree.
    if (cd "$(dirname "$prog")" && valgrind --log-file="$PWD/../valgrind/$name.log" "./$name" "${filter[@]}" \
            >"../valgrind/$name.out" 2>&1); then
        echo "ok      $name"
    else
        echo "FAILED  $name (exit $?; see $logs/$name.log and $logs/$name.out)"
        return 1
    fi
}
export -f run_one

mapfile -t programs < <(find "$build/tests" -maxdepth 1 -type f -name '*_test' -perm -u+x | grep -E "$filter" | sort)
if ((${#programs[@]} == 0)); then
    echo "no test program matches '$filter'" >&2
    exit 2
fi

set +e
printf '%s\n' "${programs[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} | tee "$logs/summary.txt"
set -e
failed=$(grep -c '^FAILED' "$logs/summary.txt" || true)
passed=$(grep -c '^ok' "$logs/summary.txt" || true)
echo "valgrind memcheck: $passed passed, $failed failed"
((failed == 0))
