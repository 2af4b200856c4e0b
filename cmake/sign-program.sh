#!/usr/bin/env bash
# Signs a Windows program in place with an Authenticode signature (osslsigncode):
#   sign-program.sh <program.exe> <certificates.pem> <key.pem> [--timestamp URL]
#                   [--password-file FILE]
# The certificates file holds the signer's certificate followed by the chain up to its root.
set -euo pipefail
program=$1
certificates=$2
key=$3
shift 3
options=(-certs "$certificates" -key "$key" -h sha256 -n "Pilvo web installer")
while [ $# -ge 2 ]; do
    case "$1" in
    --timestamp) options+=(-ts "$2") ;;
    --password-file) options+=(-readpass "$2") ;;
    *)
        echo "sign-program.sh: unknown option $1" >&2
        exit 2
        ;;
    esac
    shift 2
done
signed="$program.signing"
rm -f "$signed"
trap 'rm -f "$signed"' EXIT
osslsigncode sign "${options[@]}" -in "$program" -out "$signed" >/dev/null
mv "$signed" "$program"
