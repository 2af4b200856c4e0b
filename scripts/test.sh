#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: the whole suite, then the unit, network and
# installer tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the network tests
# and the program's start under ThreadSanitizer, then the Windows program (built with
# mingw-w64) and its tests under wine. A release build checks that nothing meant for tests is
# left in it.
#
# Every stage runs even when an earlier one failed; a summary of all stages closes the output
# and the exit status is non-zero when any failed. Add a stage with
#   stage NAME command...          (passes when the command exits 0)
#   tests NAME ctest-arguments...  (a ctest run; see run_tests)
set -uo pipefail
cd "$(dirname "$0")/.."

summary=()
passed=0
failed=0

stage() {
    local name=$1
    shift
    echo "=== ${name}: $*"
    local start=$SECONDS status=0
    "$@" || status=$?
    local took=$((SECONDS - start))
    if [ "$status" -eq 0 ]; then
        passed=$((passed + 1))
        summary+=("passed  ${name} (${took} s)")
    else
        failed=$((failed + 1))
        summary+=("FAILED  ${name} (exit ${status}, ${took} s)")
    fi
    if [ -s "$notes" ]; then
        while IFS= read -r line; do summary+=("        ${line}"); done <"$notes"
        : >"$notes"
    fi
}

tests() {
    local name=$1
    shift
    stage "$name" run_tests "$@"
}

# One ctest run with --test-dir DIR first among its arguments. A test that fails runs once
# more: the GUI, network and end-to-end tests depend on an X server and a busy machine's
# timing. One that passes only the second time does not fail the stage, but is named in the
# summary: it is a flaky test to mend, not a pass.
run_tests() {
    local dir=$2
    local failedLog="$dir/Testing/Temporary/LastTestsFailed.log"
    rm -f "$failedLog"
    scripts/with-display.sh ctest "$@" && return 0
    if [ ! -s "$failedLog" ]; then
        echo "ctest failed before running the tests" >>"$notes"
        return 1
    fi
    local first
    first=$(cut -d: -f2- "$failedLog")
    echo "--- rerunning the failed tests once:" $first
    if scripts/with-display.sh ctest "$@" --rerun-failed; then
        echo "passed only on rerun (flaky):" $first >>"$notes"
        return 0
    fi
    local still
    still=$(cut -d: -f2- "$failedLog")
    echo "failed twice:" $still >>"$notes"
    local flaky
    flaky=$(comm -23 <(sort <<<"$first") <(sort <<<"$still") | tr '\n' ' ')
    if [ -n "${flaky// /}" ]; then
        echo "passed only on rerun (flaky): $flaky" >>"$notes"
    fi
    return 1
}

# The Windows program: its third-party libraries (built once, then cached), then the program.
build_windows() {
    local deps
    deps=$(scripts/windows-deps.sh) || return 1
    scripts/build.sh build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
        -DCMAKE_PREFIX_PATH="$deps"
}

# Release build: no test hooks, warnings fail it, and no test-only environment name is left in
# the program (KV_API_BASE, KV_CA_FILE, KV_TIME_SCALE...: every such name starts with KV_).
build_release() {
    scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DKV_TEST_BUILD=OFF \
        -DKV_BUILD_TESTS=OFF -DKV_WARNINGS_AS_ERRORS=ON || return 1
    if strings -a build-release/PilvoInstaller | grep -E 'KV_[A-Z][A-Z_]+'; then
        echo "test-only environment names in the release program" >&2
        return 1
    fi
}

notes=$(mktemp)
trap 'rm -f "$notes"' EXIT

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

stage setup scripts/setup.sh
# Every Linux tree links this libcurl (built once, then cached); a stage of its own for its time.
stage linux-deps scripts/linux-deps.sh
stage build scripts/build.sh build
# The sanitizer trees build only what their stages run (and what that starts).
stage build-asan scripts/build.sh build-asan --target kv_unit_tests --target kv_net_tests \
    --target kv_installer_tests -DKV_SANITIZE=ON
# ThreadSanitizer build: the network tests, where the transfer threads meet the GUI thread, the
# installer's workers, and the start-up workers.
stage build-tsan scripts/build.sh build-tsan --target kv_net_tests --target kv_installer_tests \
    --target kv_e2e_tests --target kv_gui_tests -DKV_SANITIZE_THREAD=ON
stage build-release build_release
stage build-windows build_windows
# A test gets three minutes (the slowest takes about ten seconds on a quiet machine).
tests "full suite" --test-dir build --output-on-failure -j 2 --timeout 180
tests "unit, net and installer under ASan+UBSan" --test-dir build-asan --output-on-failure -j 2 \
    --timeout 600 -L 'unit|net|installer'
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp
tests "net and installer under TSan" --test-dir build-tsan --output-on-failure -j 2 \
    --timeout 600 -L 'net|installer'
# The start: the real program end to end, and the start-up unit in the test process.
tests "start-up under TSan" --test-dir build-tsan --output-on-failure -j 2 --timeout 600 \
    -L e2e
tests "start-up unit under TSan" --test-dir build-tsan --output-on-failure --timeout 600 \
    -R 'StartupTest'
# The Windows program's tests and the Windows half of the platform layer, under wine.
tests "Windows program under wine" --test-dir build-windows --output-on-failure -j 2 --timeout 900

echo
echo "=== summary"
for line in "${summary[@]}"; do
    echo "$line"
done
echo "${passed} passed, ${failed} failed"
[ "$failed" -eq 0 ]
