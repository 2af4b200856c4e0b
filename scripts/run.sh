#!/usr/bin/env bash
# Sets up the machine, builds, and starts the installer. Without a display it runs under
# Xvfb and saves screenshots to out/screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec build/PilvoInstaller
fi
exec xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp -noreset" scripts/demo-under-xvfb.sh
