#!/usr/bin/env bash
# Configures and builds one tree: scripts/build.sh <build-dir> [--target NAME]... [extra cmake options...]
# Without --target every target is built (the program, its tests, the benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
targets=()
options=()
while [ $# -gt 0 ]; do
    if [ "$1" = --target ] && [ $# -ge 2 ]; then
        targets+=("$2")
        shift 2
    else
        options+=("$1")
        shift
    fi
done
launcher=()
# ccache, where the machine has it, shares compiled objects between trees.
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# A Linux tree links the static libcurl of scripts/linux-deps.sh; a cross build (a toolchain
# file, now or when the tree was made) brings its own libraries.
curl=()
if [[ " ${options[*]} " != *" -DCMAKE_TOOLCHAIN_FILE="* ]] &&
    ! grep -qs '^CMAKE_TOOLCHAIN_FILE:' "$dir/CMakeCache.txt"; then
    deps=$(scripts/linux-deps.sh)
    curl=(-DCURL_DIR="$deps/lib/cmake/CURL")
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TEST_BUILD=ON "${launcher[@]}" \
    "${curl[@]}" "${options[@]}" >/dev/null
build=(cmake --build "$dir" -j "$(nproc)")
if [ ${#targets[@]} -gt 0 ]; then
    build+=(--target "${targets[@]}")
fi
"${build[@]}"
