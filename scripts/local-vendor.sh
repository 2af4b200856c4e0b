#!/usr/bin/env bash
# The local vendor (nginx + our fixture, loopback only) for the demo run.
#   scripts/local-vendor.sh start [DIR [PACKAGE]]  start in the background, print DIR/vendor.env
#   scripts/local-vendor.sh stop [DIR]
#   scripts/local-vendor.sh run [DIR [PACKAGE]]    in the foreground until Ctrl-C
# DIR defaults to out/vendor; package files go in DIR/files. Source DIR/vendor.env to point a
# test build at it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmd=${1:-run}
dir=$(realpath -m "${2:-out/vendor}")
package=${3:-PilvoSetup_2.1.0_x64.exe}
launcher=(/usr/bin/python3 tests/fixtures/local_vendor.py --dir "$dir" --package "$package")
case $cmd in
start)
    mkdir -p "$dir"
    rm -f "$dir/vendor.env"
    nohup "${launcher[@]}" >"$dir/launcher.log" 2>&1 &
    for _ in $(seq 1 300); do
        if [ -f "$dir/vendor.env" ]; then
            cat "$dir/vendor.env"
            exit 0
        fi
        sleep 0.1
    done
    echo "The local vendor did not start; see $dir/launcher.log" >&2
    exit 1
    ;;
stop)
    if [ -f "$dir/vendor.pid" ]; then
        kill "$(cat "$dir/vendor.pid")" 2>/dev/null || true
    fi
    rm -f "$dir/vendor.env" "$dir/vendor.pid"
    ;;
run)
    mkdir -p "$dir"
    exec "${launcher[@]}"
    ;;
*)
    echo "usage: $0 start|stop|run [DIR [PACKAGE]]" >&2
    exit 2
    ;;
esac
