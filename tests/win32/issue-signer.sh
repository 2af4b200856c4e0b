#!/usr/bin/env bash
# Issues a code-signing certificate from the test root in <pki-dir>:
#   issue-signer.sh <pki-dir> <name> <out-prefix>
# <out-prefix>.pem holds the certificate and the root after it, <out-prefix>.key its key.
set -euo pipefail
pki=$1
name=$2
out=$3
extensions=$(mktemp)
trap 'rm -f "$extensions" "$out.csr"' EXIT
printf '%s\n' "basicConstraints=critical,CA:false" "keyUsage=critical,digitalSignature" \
    "extendedKeyUsage=codeSigning" >"$extensions"
openssl req -new -newkey rsa:2048 -nodes -subj "/CN=$name" -keyout "$out.key" \
    -out "$out.csr" 2>/dev/null
openssl x509 -req -in "$out.csr" -CA "$pki/root.pem" -CAkey "$pki/root.key" -CAcreateserial \
    -days 3650 -extfile "$extensions" -out "$out.crt" 2>/dev/null
cat "$out.crt" "$pki/root.pem" >"$out.pem"
rm -f "$out.crt" "$pki/root.srl"
