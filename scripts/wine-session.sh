#!/usr/bin/env bash
# wine-session.sh start|stop: brings up (making it on first use) or ends the wine prefix named
# by WINEPREFIX. The wine server and wine's own system programs are started here with no
# terminal or pipe attached: started by a test, they would hold its output pipe open and keep
# the test from ending until the server quits.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${WINEPREFIX:-}" ]; then
    echo "wine-session.sh: set WINEPREFIX" >&2
    exit 2
fi
case "${1:-}" in
start)
    mkdir -p "$WINEPREFIX"
    # Lives on for a minute after the last program, in case the stop step never comes.
    wineserver -p60 </dev/null >/dev/null 2>&1 || true
    "$here/wine-run.sh" wineboot </dev/null >/dev/null 2>&1
    # Under wine, GDI+ draws nothing with the default dialog font: the prefix has it stand for
    # a font this machine has, with a CJK font linked for the characters that one lacks.
    fonts='HKLM\Software\Microsoft\Windows NT\CurrentVersion'
    "$here/wine-run.sh" reg add "$fonts\FontSubstitutes" /v "MS Shell Dlg" /d "DejaVu Sans" /f \
        </dev/null >/dev/null 2>&1
    "$here/wine-run.sh" reg add "$fonts\FontLink\SystemLink" /v "DejaVu Sans" /t REG_MULTI_SZ \
        /d "NotoSansCJK-Regular.ttc,Noto Sans CJK JP" /f </dev/null >/dev/null 2>&1
    ;;
stop)
    wineserver -k >/dev/null 2>&1 || true
    ;;
*)
    echo "usage: wine-session.sh start|stop" >&2
    exit 2
    ;;
esac
