#!/usr/bin/env bash
# Runs a Windows program under wine, headless and quiet, in the wine prefix named by
# WINEPREFIX (the win32 tests set one inside their build tree). Without one it refuses,
# so the user's own ~/.wine is never touched.
set -euo pipefail
if [ -z "${WINEPREFIX:-}" ]; then
    echo "wine-run.sh: set WINEPREFIX" >&2
    exit 2
fi
# KV_WINEDEBUG, when set, is wine's WINEDEBUG for a diagnosis (+event, +x11drv...).
export WINEDEBUG=${KV_WINEDEBUG:--all}
# No prompts to install Mono or Gecko into a fresh prefix; the caller's own overrides (a test
# preferring a native library) follow.
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
exec wine "$@"
