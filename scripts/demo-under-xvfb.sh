#!/usr/bin/env bash
# Runs the installer command given as arguments on the current (virtual) display and walks
# through it as a user would: the agreement page, "I Agree", the setting page, "Install", the
# install page, to the end of the installation. A screenshot of each page goes to
# out/screenshots. Called by scripts/run.sh when there is no display of the user's.
set -euo pipefail
cd "$(dirname "$0")/.."
shots=out/screenshots
rm -rf "$shots"
mkdir -p "$shots"

"$@" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

# Page coordinates: "I Agree" ends at x 802 in the row at y 520-550; "Install" is at
# (724, 520), 77 x 30.
agree=(772 535)
install=(762 535)

# The visible page of the installer other than those listed in $1; empty when there is none.
page_other_than() {
    xdotool search --onlyvisible --pid "$pid" --name '^Pilvo$' 2>/dev/null |
        grep -vxF -e "${1:-none}" -e none | head -n 1 || true
}

# Waits up to $2 seconds for a visible page other than those in $1 and prints its window id.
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
    sleep 1.5
    import -window "$1" "$shots/$2.png"
    echo "Screenshot saved to $shots/$2.png"
}

click() {
    xdotool mousemove --sync --window "$1" "$2" "$3" click 1
}

fail() {
    echo "$*" >&2
    exit 1
}

agreement=$(wait_for_page "" 20)
[ -n "$agreement" ] || fail "The installer showed no page"
shoot "$agreement" 1-agreement

click "$agreement" "${agree[@]}"
setting=$(wait_for_page "$agreement" 20)
[ -n "$setting" ] || fail "\"I Agree\" did not lead to the setting page"
shoot "$setting" 2-setting

# "Install" waits (with a spinner) until the package address has arrived.
installing=""
for _ in $(seq 1 30); do
    click "$setting" "${install[@]}"
    installing=$(wait_for_page "$agreement"$'\n'"$setting" 1)
    [ -n "$installing" ] && break
done
[ -n "$installing" ] || fail "\"Install\" did not lead to the install page"
shoot "$installing" 3-install

for _ in $(seq 1 120); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
kill -0 "$pid" 2>/dev/null && fail "The installation did not end within a minute"
status=0
wait "$pid" || status=$?
trap - EXIT
echo "The installer ended with $status."
