#!/usr/bin/env bash
# Makes the test publisher of a Windows build tree, new for every tree and never committed:
#   test-publisher.sh <out-dir> <publisher>
# root.pem, root.cer  a test root CA (PEM and DER); the tests put it into the wine prefix's
#                     trusted roots
# root.key            its key, for issuing the tests' other signers
# publisher.pem       a code-signing certificate in the publisher's name issued by that root,
#                     followed by the root: the chain a signature carries
# publisher.key       its key
set -euo pipefail
out=$1
publisher=$2
mkdir -p "$out"
work=$(mktemp -d "$out/make.XXXXXX")
trap 'rm -rf "$work"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Pilvo Test Root CA" \
    -addext "basicConstraints=critical,CA:true" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$work/root.key" -out "$work/root.pem" 2>/dev/null
openssl x509 -in "$work/root.pem" -outform DER -out "$work/root.cer"
"$(dirname "$0")/issue-signer.sh" "$work" "$publisher" "$work/publisher"
mv "$work"/root.pem "$work"/root.cer "$work"/root.key "$work"/publisher.pem \
    "$work"/publisher.key "$out/"
