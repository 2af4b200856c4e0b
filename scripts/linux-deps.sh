#!/usr/bin/env bash
# Builds the Linux program's libcurl, static and slim, from this Debian release's curl source
# package at the version of the system's libcurl, into a cache outside the clone keyed by
# that version, the compiler, the OpenSSL and zlib headers, how OpenSSL is linked (shared) and
# the build steps (this script and debian-source.sh). Prints the cache folder, which is the
# CMAKE_PREFIX_PATH of every Linux build. Reused when present; only a build needs the network.
#
# The system's libcurl brings some thirty shared libraries the program never uses (HTTP/2,
# IDN, SSH, LDAP, RTMP, GSSAPI, PSL, brotli, zstd and theirs): binding them cost the
# installer's start several milliseconds in the dynamic loader. The program speaks HTTP/1.1
# and HTTPS through the system's shared OpenSSL (libssl3, which takes the system's security
# updates), with zlib; the certificate store is Debian's, as in the system's libcurl.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=${KV_LINUX_DEPS:-$HOME/.cache/pilvo/linux-deps}
jobs=$(nproc)
mkdir -p "$root"
log_name=linux-deps
# shellcheck source=debian-source.sh
. "$here/debian-source.sh"

# Builds of several clones on one machine share the cache.
exec 9>"$root/.lock"
flock 9

curl_version=$(dpkg-query -W -f='${source:Version}' libcurl4)
key_text="curl=$curl_version"
key_text+=" openssl=shared $(dpkg-query -W -f='${Version}' libssl-dev)"
key_text+=" $(dpkg-query -W -f='${Version}' zlib1g-dev)"
key_text+=" $(cc -dumpfullversion)"
use_cache "curl-${curl_version%%-*}"

declare -A version
if ! apt_update; then
    log "apt-get update failed"
    exit 1
fi
log "fetching curl $curl_version"
if ! version[curl]=$(fetch curl "$curl_version"); then
    log "no source package curl"
    exit 1
fi
if [ "${version[curl]}" != "$curl_version" ]; then
    log "the mirror has no curl $curl_version; building ${version[curl]}"
fi

work=$root/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"

# Optimised with debug information and Debian's hardening, as its libcurl; position
# independent, since the programs are.
cmake_common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$prefix"
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DBUILD_SHARED_LIBS=OFF
    "-DCMAKE_C_FLAGS=-fstack-protector-strong -D_FORTIFY_SOURCE=2")
if command -v ccache >/dev/null; then
    cmake_common+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

started=$SECONDS
curl_src=$(unpack curl)
# The certificate store as Debian configures its libcurl: the bundle and the hashed folder.
cmake_build curl "$curl_src" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
    -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON \
    -DCURL_USE_OPENSSL=ON -DOPENSSL_USE_STATIC_LIBS=OFF -DCURL_ZLIB=ON -DCURL_BROTLI=OFF \
    -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_NGTCP2=OFF -DUSE_QUICHE=OFF -DUSE_MSH3=OFF \
    -DUSE_LIBIDN2=OFF -DUSE_LIBRTMP=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF \
    -DCURL_USE_GSSAPI=OFF -DENABLE_THREADED_RESOLVER=ON \
    -DCURL_CA_BUNDLE=/etc/ssl/certs/ca-certificates.crt -DCURL_CA_PATH=/etc/ssl/certs \
    -DCURL_CA_FALLBACK=OFF

echo "$key_text source=${version[curl]}" >"$prefix/.complete"
rm -rf "$work"
log "built in $((SECONDS - started)) s into $prefix"
echo "$prefix"
