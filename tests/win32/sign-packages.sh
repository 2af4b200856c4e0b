#!/usr/bin/env bash
# Makes the packages the Windows package check is tested with, from one unsigned program:
#   sign-packages.sh <program.exe> <out-dir> <test-publisher-dir>
# signed-publisher.exe  signed by the test publisher (test-publisher.sh), chained to its root
# signed-other.exe      signed by someone else, chained to the same root
# signed-self.exe       signed by a self-signed certificate in the publisher's name
# signed-tampered.exe   the publisher's signature over bytes changed afterwards
set -euo pipefail
program=$1
out=$2
pki=$3
work=$(mktemp -d "$out/sign.XXXXXX")
trap 'rm -rf "$work"' EXIT
publisher=$(openssl x509 -in "$pki/publisher.pem" -noout -subject -nameopt multiline |
    sed -n 's/^ *commonName *= *//p')

sign() {
    osslsigncode sign -certs "$1.pem" -key "$1.key" -in "$program" -out "$work/$2" >/dev/null
}

"$(dirname "$0")/issue-signer.sh" "$pki" "Other Corp" "$work/other"
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=$publisher" \
    -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
    -keyout "$work/self.key" -out "$work/self.pem" 2>/dev/null
sign "$pki/publisher" signed-publisher.exe
sign "$work/other" signed-other.exe
sign "$work/self" signed-self.exe
cp "$work/signed-publisher.exe" "$work/signed-tampered.exe"
printf 'X' | dd of="$work/signed-tampered.exe" bs=1 seek=4096 conv=notrunc status=none
mv "$work"/signed-*.exe "$out/"
