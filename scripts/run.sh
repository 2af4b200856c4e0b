#!/usr/bin/env bash
# Sets up the machine, builds, and starts the installer against the local demo vendor (nginx
# and our fixture on loopback, serving the demo package). With a display the installer is
# yours to click through; without one it runs under Xvfb, is walked through its pages and a
# screenshot of each page is saved to out/screenshots.
#
# Everything the run writes stays under out/: the vendor (out/vendor), and the installer's
# HOME, temporary folder, settings and installation folder (out/demo). Nothing goes to /opt
# or to your own settings.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Only what the run uses: the program and the demo package with the product inside it (the
# vendor is nginx and a Python fixture). `scripts/build.sh build` builds the rest, the tests.
scripts/build.sh build --target PilvoInstaller --target kv_demo_package

out=$(pwd)/out
demo=$out/demo
rm -rf "$demo"
mkdir -p "$demo/home/.config" "$demo/home/.cache" "$demo/home/.local/share" "$demo/tmp" \
    "$demo/programs"
chmod 700 "$demo/home" "$demo/tmp"

scripts/local-vendor.sh start "$out/vendor" >/dev/null
trap 'scripts/local-vendor.sh stop "$out/vendor"' EXIT
trap 'exit 130' INT TERM
cp build/demo/PilvoSetup_2.1.0_x64.exe "$out/vendor/files/"
vendor() { sed -n "s/^$1=//p" "$out/vendor/vendor.env"; }

installer=(env
    HOME="$demo/home" TMPDIR="$demo/tmp"
    XDG_CONFIG_HOME="$demo/home/.config" XDG_CACHE_HOME="$demo/home/.cache"
    XDG_DATA_HOME="$demo/home/.local/share"
    KV_API_BASE="$(vendor KV_API_BASE)" KV_WEB_BASE="$(vendor KV_WEB_BASE)"
    KV_TELEMETRY_BASE="$(vendor KV_TELEMETRY_BASE)" KV_CA_FILE="$(vendor KV_CA_FILE)"
    KV_INSTALL_ROOT="$demo/programs"
    build/PilvoInstaller)

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    # The display's cookie is found through HOME unless named; HOME changes for the installer.
    if [ -z "${XAUTHORITY:-}" ] && [ -f "$HOME/.Xauthority" ]; then
        export XAUTHORITY=$HOME/.Xauthority
    fi
    status=0
    "${installer[@]}" || status=$?
    echo "The installer ended with $status. Installed into $demo/programs; its log is in $demo/tmp."
    exit "$status"
fi
xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp -noreset" scripts/demo-under-xvfb.sh "${installer[@]}"
echo "Installed into $demo/programs; the installer's log is in $demo/tmp."
