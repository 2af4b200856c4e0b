#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: the whole suite, then the unit, network and
# installer tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the network tests
# under ThreadSanitizer, then the Windows program (built with mingw-w64) and its tests under
# wine. A release build checks that nothing meant for tests is left in it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
scripts/build.sh build-asan -DKV_SANITIZE=ON
# ThreadSanitizer build: the network tests, where the transfer threads meet the GUI thread.
scripts/build.sh build-tsan -DKV_SANITIZE_THREAD=ON
# Release build: no test hooks, warnings fail it, and no test-only environment name is left in
# the program (KV_API_BASE, KV_CA_FILE, KV_TIME_SCALE...: every such name starts with KV_).
scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DKV_TEST_BUILD=OFF -DKV_BUILD_TESTS=OFF \
    -DKV_WARNINGS_AS_ERRORS=ON
if strings -a build-release/PilvoInstaller | grep -E 'KV_[A-Z][A-Z_]+'; then
    echo "test-only environment names in the release program" >&2
    exit 1
fi
# The Windows program: its third-party libraries (built once, then cached), then the program.
windows_deps=$(scripts/windows-deps.sh)
scripts/build.sh build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DCMAKE_PREFIX_PATH="$windows_deps"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A test gets three minutes (the slowest takes about ten seconds on a quiet machine). The GUI,
# network and end-to-end tests depend on an X server and a busy machine's timing, so a failed
# test runs once more; a real fault fails both times.
scripts/with-display.sh ctest --test-dir build --output-on-failure -j 2 --timeout 180 \
    --repeat until-pass:2
scripts/with-display.sh ctest --test-dir build-asan --output-on-failure -j 2 --timeout 600 -L 'unit|net|installer'
# ThreadSanitizer over the network tests.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp \
    scripts/with-display.sh ctest --test-dir build-tsan --output-on-failure -j 2 --timeout 600 -L net
# The Windows program's tests and the Windows half of the platform layer, under wine.
scripts/with-display.sh ctest --test-dir build-windows --output-on-failure -j 2 --timeout 900
