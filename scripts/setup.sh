#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again; quiet when all is there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang-format
    libwxgtk3.2-dev libgtk-3-dev libjsoncpp-dev libssl-dev zlib1g-dev
    libgtest-dev libgmock-dev googletest
    xvfb xauth xdotool x11-apps x11-utils imagemagick libxtst-dev
    nginx openssl curl python3 tinyproxy pango1.0-tools
    mingw-w64 wine wine64 osslsigncode
    dpkg-dev libz-mingw-w64-dev
    fonts-dejavu-core fonts-noto-cjk
    pkexec
    at-spi2-core python3-pyatspi dbus aria2
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
