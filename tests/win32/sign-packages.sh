#!/usr/bin/env bash
# Makes the packages the Windows package check is tested with, from one unsigned program:
#   sign-packages.sh <program.exe> <out-dir> <publisher>
# signed-publisher.exe  signed by a certificate in the publisher's name
# signed-other.exe      signed by someone else
# signed-tampered.exe   the publisher's signature over bytes changed afterwards
set -euo pipefail
program=$1
out=$2
publisher=$3
work=$(mktemp -d "$out/sign.XXXXXX")
trap 'rm -rf "$work"' EXIT

certificate() {
    openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=$2" \
        -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
        -keyout "$work/$1.key" -out "$work/$1.pem" 2>/dev/null
}

certificate publisher "$publisher"
certificate other "Other Corp"
osslsigncode sign -certs "$work/publisher.pem" -key "$work/publisher.key" \
    -in "$program" -out "$work/signed-publisher.exe" >/dev/null
osslsigncode sign -certs "$work/other.pem" -key "$work/other.key" \
    -in "$program" -out "$work/signed-other.exe" >/dev/null
cp "$work/signed-publisher.exe" "$work/signed-tampered.exe"
printf 'X' | dd of="$work/signed-tampered.exe" bs=1 seek=4096 conv=notrunc status=none
mv "$work"/signed-*.exe "$out/"
