#!/usr/bin/env bash
# Runs the installer command given as arguments on the current (virtual) display, saves a
# screenshot of its first page to out/screenshots and ends it. Called by scripts/run.sh when
# there is no display of the user's.
set -euo pipefail
cd "$(dirname "$0")/.."
shots=out/screenshots
rm -rf "$shots"
mkdir -p "$shots"

"$@" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

# The visible page of the installer other than $1; empty when there is none.
page_other_than() {
    xdotool search --onlyvisible --pid "$pid" --name '^Pilvo$' 2>/dev/null | grep -vx "${1:-none}" |
        head -n 1 || true
}

# Waits up to $2 seconds for a visible page other than $1 and prints its window id.
wait_for_page() {
    local page=""
    for _ in $(seq 1 $(($2 * 10))); do
        page=$(page_other_than "$1")
        [ -n "$page" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "$page"
}

# Saves page $1 as $2.png once it has had a moment to paint.
shoot() {
    sleep 1
    import -window "$1" "$shots/$2.png"
    echo "Screenshot saved to $shots/$2.png"
}

agreement=$(wait_for_page "" 20)
if [ -z "$agreement" ]; then
    echo "The installer showed no page" >&2
    exit 1
fi
shoot "$agreement" agreement
