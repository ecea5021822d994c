#!/usr/bin/env bash
# Compares the ABI of the shared libraries of a build (with debug information, as the
# default RelWithDebInfo build has) with the baseline kept in abi/<target>/: the exported
# functions and variables and the layouts of the public records, public types only (those
# of the headers under include/ and the generated version header). Any difference fails,
# compatible ones (an added function) included: a change to the ABI updates the baseline in
# the same commit, with --update, after checking the SONAME rule of the README.
#
#   scripts/abi_check.sh [--update] BUILD_DIR TARGET     (TARGET: x86_64, armhf, aarch64, s390x)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
update=0
if [[ ${1:-} == --update ]]; then
    update=1
    shift
fi
if (($# != 2)); then
    echo "usage: $0 [--update] BUILD_DIR TARGET" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
baseline_dir="$root/abi/$2"
headers=(--headers-dir "$root/include" --headers-dir "$build/include")

# The ABI of a library as abidw reads it, public types only. Paths of the source tree are
# left out, so that a dump is the same in every clone; the baseline and the build are
# dumped alike and the two dumps compared.
dump() {
    abidw "${headers[@]}" --drop-private-types --drop-undefined-syms --no-corpus-path \
        --no-comp-dir-path --no-show-locs --type-id-style hash "$1" | sed "s|path='$root/|path='|g"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for lib in libcli_system libcli_platform; do
    so="$build/$lib.so"
    baseline="$baseline_dir/$lib.abi"
    [[ -f $so ]] || { echo "abi check: $so not built" >&2; exit 2; }
    if ((update)); then
        mkdir -p "$baseline_dir"
        dump "$so" >"$baseline"
        echo "abi check: baseline $baseline written"
        continue
    fi
    [[ -f $baseline ]] || { echo "abi check: no baseline $baseline (run $0 --update $1 $2)" >&2; exit 2; }
    dump "$so" >"$work/$lib.abi"
    if report=$(abidiff "$baseline" "$work/$lib.abi" 2>&1); then
        echo "abi check: $lib ($2) matches its baseline"
    else
        rc=$?
        echo "abi check: $lib ($2) differs from its baseline (abidiff exit $rc):"
        echo "$report"
        echo "abi check: if the change is meant, follow the README's SONAME rule and run"
        echo "    scripts/abi_check.sh --update $1 $2"
        status=1
    fi
done
exit "$status"
