#!/usr/bin/env bash
# Makes the target's development packages that cannot be installed beside the host's
# available to a cross build. Multiarch packages of one name must have the same version on
# every architecture; when a target's archive lags behind the host's (the C library, say),
# its packages cannot be installed. Those are then unpacked, not installed, into the
# private tree build-sysroot/<triplet>/, whose lib/ is the cross compiler's run-time; the
# toolchain file (cmake/toolchains/cross.cmake) searches the tree and the emulator runs
# programs with it as its library prefix.
#
#   scripts/cross_sysroot.sh TRIPLET DEBIAN_ARCH PACKAGE...
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if (($# < 3)); then
    echo "usage: $0 TRIPLET DEBIAN_ARCH PACKAGE..." >&2
    exit 2
fi
triplet=$1 arch=$2
shift 2

wanted=()
for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg:$arch" 2>/dev/null | grep -q 'install ok installed'; then
        wanted+=("$pkg:$arch")
    fi
done
sysroot="$root/build-sysroot/$triplet"
if ((${#wanted[@]} == 0)); then
    rm -rf "$sysroot"
    exit 0
fi

echo "cross sysroot: unpacking ${wanted[*]} into $sysroot"
rm -rf "$sysroot"
mkdir -p "$sysroot/debs"
(cd "$sysroot/debs" && apt-get download -q -o APT::Sandbox::User=root "${wanted[@]}" >/dev/null)
for deb in "$sysroot"/debs/*.deb; do
    dpkg-deb -x "$deb" "$sysroot"
done
rm -rf "$sysroot/debs"
# lib/ holds the cross compiler's run-time beside what the packages put there.
mkdir -p "$sysroot/lib"
for f in "/usr/$triplet/lib/"*; do
    [[ -e $sysroot/lib/$(basename "$f") ]] || ln -s "$f" "$sysroot/lib/"
done
# Links and pkg-config files of the packages that name absolute paths name the tree.
find "$sysroot/usr" -type l | while read -r link; do
    target=$(readlink "$link")
    if [[ $target == /* ]]; then
        ln -sf "$sysroot$target" "$link"
    fi
done
find "$sysroot/usr" -name '*.pc' -exec sed -i -E "s#^(prefix|exec_prefix|libdir|includedir)=/usr#\\1=$sysroot/usr#" {} +
