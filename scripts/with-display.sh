#!/usr/bin/env bash
# Runs a command on the current display, or on a private Xvfb server when there is none.
set -euo pipefail
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi
# -noreset: by default the server resets whenever its last client leaves, and a test that
# connects during that moment fails to start its toolkit. The screen has room for a page at
# 200 %; wine may take its screen size from this display.
exec xvfb-run -a -s "-screen 0 2400x1800x24 -nolisten tcp -noreset" "$@"
