#!/usr/bin/env bash
# Starts the installer on the current (virtual) display, saves a screenshot of what it shows
# and ends it. Called by scripts/run.sh when there is no display of the user's.
set -euo pipefail
cd "$(dirname "$0")/.."
shots=out/screenshots
mkdir -p "$shots"
build/PilvoInstaller &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
    xdotool search --name '^Pilvo$' >/dev/null 2>&1 && break
    sleep 0.2
done
sleep 1
import -window root "$shots/start.png"
echo "Screenshot saved to $shots/start.png"
