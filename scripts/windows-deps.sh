#!/usr/bin/env bash
# Builds the third-party libraries of the Windows program with mingw-w64, static, from this
# Debian release's source packages, into a cache outside the clone keyed by the package
# versions and the build steps (this script and debian-source.sh). Prints the cache folder,
# which is the CMAKE_PREFIX_PATH of the Windows build. Reused when present.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=${KV_WINDOWS_DEPS:-$HOME/.cache/pilvo/windows-deps}
host=x86_64-w64-mingw32
jobs=$(nproc)
mkdir -p "$root"
log_name=windows-deps
# shellcheck source=debian-source.sh
. "$here/debian-source.sh"

packages=(libpng1.6 libjpeg-turbo wxwidgets3.2 curl libjsoncpp)
declare -A version
if ! apt_update; then
    log "apt-get update failed"
    exit 1
fi
key_text=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)
key_text+=" $($host-g++-posix -dumpversion)"
for p in "${packages[@]}"; do
    log "fetching $p"
    if ! version[$p]=$(fetch "$p"); then
        log "no source package $p"
        exit 1
    fi
    key_text+=" $p=${version[$p]}"
done
use_cache "wx-${version[wxwidgets3.2]%%+*}"

work=$root/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"

cmake_common=(-G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_INSTALL_PREFIX="$prefix"
    -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/mingw-w64.cmake" -DCMAKE_CROSSCOMPILING_EMULATOR=
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix;/usr/$host"
    -DBUILD_SHARED_LIBS=OFF -DZLIB_INCLUDE_DIR=/usr/$host/include
    -DZLIB_LIBRARY=/usr/$host/lib/libz.a)
if command -v ccache >/dev/null; then
    cmake_common+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

started=$SECONDS
png_src=$(unpack libpng1.6)
jpeg_src=$(unpack libjpeg-turbo)
wx_src=$(unpack wxwidgets3.2)
curl_src=$(unpack curl)
json_src=$(unpack libjsoncpp)

cmake_build libpng "$png_src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF
# SIMD would need nasm; the program decodes a few small pictures.
cmake_build libjpeg "$jpeg_src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF
# Only base, core and net: every other library and every optional dependency is off. The
# precompiled header halves a cold build.
cmake_build wxwidgets "$wx_src" -DwxBUILD_SHARED=OFF -DwxBUILD_MONOLITHIC=OFF \
    -DwxBUILD_SAMPLES=OFF -DwxBUILD_TESTS=OFF -DwxBUILD_DEMOS=OFF -DwxBUILD_BENCHMARKS=OFF \
    -DwxBUILD_PRECOMP=ON -DwxUSE_LIBPNG=sys -DwxUSE_LIBJPEG=sys -DwxUSE_ZLIB=sys \
    -DwxUSE_LIBTIFF=OFF -DwxUSE_EXPAT=OFF -DwxUSE_XML=OFF -DwxUSE_XRC=OFF -DwxUSE_HTML=OFF \
    -DwxUSE_AUI=OFF -DwxUSE_RICHTEXT=OFF -DwxUSE_STC=OFF -DwxUSE_WEBVIEW=OFF \
    -DwxUSE_MEDIACTRL=OFF -DwxUSE_OPENGL=OFF -DwxUSE_GLCANVAS=OFF -DwxUSE_PROPGRID=OFF \
    -DwxUSE_WXHTML_HELP=OFF -DwxUSE_RIBBON=OFF -DwxUSE_DEBUGREPORT=OFF -DwxUSE_WEBREQUEST=OFF \
    -DwxUSE_LIBLZMA=OFF -DwxUSE_LIBSDL=OFF -DwxUSE_REGEX=OFF -DwxUSE_GRAPHICS_DIRECT2D=OFF
cmake_build curl "$curl_src" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DHTTP_ONLY=ON \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF \
    -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_ZLIB=ON -DENABLE_MANUAL=OFF \
    -DCURL_DISABLE_LDAP=ON -DCURL_STATICLIB=ON
cmake_build jsoncpp "$json_src" -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF \
    -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF

echo "$key_text" >"$prefix/.complete"
rm -rf "$work"
log "built in $((SECONDS - started)) s into $prefix"
echo "$prefix"
