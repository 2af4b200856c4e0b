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
# One section per function and object, so the program's link keeps only what it reaches.
for lang in C CXX; do
    cmake_common+=("-DCMAKE_${lang}_FLAGS_MINSIZEREL=-Os -DNDEBUG -ffunction-sections -fdata-sections")
done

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
# Parts of core and base the program never shows or calls: the controls, dialogs and
# frameworks it does not use, and what only they need. Left in, the toolkit's own code still
# reaches some of them, and the program carries them.
wx_unused=()
for option in ACTIVITYINDICATOR ADDREMOVECTRL ANIMATIONCTRL BANNERWINDOW CALENDARCTRL \
    DATEPICKCTRL TIMEPICKCTRL COLLPANE COLOURPICKERCTRL DIRPICKERCTRL FILEPICKERCTRL \
    FONTPICKERCTRL COMMANDLINKBUTTON DATAVIEWCTRL NATIVE_DATAVIEWCTRL TREELISTCTRL \
    EDITABLELISTBOX GRID HYPERLINKCTRL INFOBAR CHOICEBOOK LISTBOOK TOOLBOOK TREEBOOK NOTEBOOK \
    NOTIFICATION_MESSAGE ODCOMBOBOX BITMAPCOMBOBOX COMBOCTRL PREFERENCES_EDITOR REARRANGECTRL \
    RICHTOOLTIP SEARCHCTRL SPLITTER SASH TASKBARICON TASKBARICON_BALLOONS TASKBARBUTTON \
    TIPWINDOW FILECTRL CHECKLISTBOX RADIOBOX SLIDER SPINBTN SPINCTRL \
    TOGGLEBTN HEADERCTRL STATUSBAR NATIVE_STATUSBAR TOOLBAR TOOLBAR_NATIVE \
    ABOUTDLG CHOICEDLG COLOURDLG CREDENTIALDLG FINDREPLDLG FONTDLG NUMBERDLG SPLASH TEXTDLG \
    STARTUP_TIPS PROGRESSDLG NATIVE_PROGRESSDLG WIZARDDLG RICHMSGDLG BUSYINFO \
    MDI MDI_ARCHITECTURE DOC_VIEW_ARCHITECTURE FILE_HISTORY HELP MS_HTML_HELP MINIFRAME \
    LOGWINDOW LOG_DIALOG LOGGUI JOYSTICK SOUND HOTKEY DIALUP_MANAGER FSWATCHER FS_ARCHIVE \
    FS_ZIP FS_INET ARCHIVE_STREAMS ZIPSTREAM TARSTREAM PROTOCOL_FTP SECRETSTORE IPC \
    SPELLCHECK INICONF ACTIVEX CRASHREPORT STACKWALKER DBGHELP ARTPROVIDER_TANGO GIF PCX TGA \
    IFF PNM SVG DRAGIMAGE POSTSCRIPT POSTSCRIPT_ARCHITECTURE_IN_MSW AFM_FOR_POSTSCRIPT \
    CONFIG MIMETYPE FSVOLUME ARTPROVIDER_STD NANOSVG; do
    wx_unused+=("wxUSE_$option=OFF")
done
cmake_build wxwidgets "$wx_src" -DwxBUILD_SHARED=OFF -DwxBUILD_MONOLITHIC=OFF \
    -DwxBUILD_SAMPLES=OFF -DwxBUILD_TESTS=OFF -DwxBUILD_DEMOS=OFF -DwxBUILD_BENCHMARKS=OFF \
    -DwxBUILD_PRECOMP=ON -DwxUSE_LIBPNG=sys -DwxUSE_LIBJPEG=sys -DwxUSE_ZLIB=sys \
    -DwxUSE_LIBTIFF=OFF -DwxUSE_EXPAT=OFF -DwxUSE_XML=OFF -DwxUSE_XRC=OFF -DwxUSE_HTML=OFF \
    -DwxUSE_AUI=OFF -DwxUSE_RICHTEXT=OFF -DwxUSE_STC=OFF -DwxUSE_WEBVIEW=OFF \
    -DwxUSE_MEDIACTRL=OFF -DwxUSE_OPENGL=OFF -DwxUSE_GLCANVAS=OFF -DwxUSE_PROPGRID=OFF \
    -DwxUSE_WXHTML_HELP=OFF -DwxUSE_RIBBON=OFF -DwxUSE_DEBUGREPORT=OFF -DwxUSE_WEBREQUEST=OFF \
    -DwxUSE_LIBLZMA=OFF -DwxUSE_LIBSDL=OFF -DwxUSE_REGEX=OFF -DwxUSE_GRAPHICS_DIRECT2D=OFF \
    "${wx_unused[@]/#/-D}"
cmake_build curl "$curl_src" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DHTTP_ONLY=ON \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF \
    -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_ZLIB=ON -DENABLE_MANUAL=OFF \
    -DCURL_DISABLE_LDAP=ON -DCURL_STATICLIB=ON -DENABLE_UNIX_SOCKETS=OFF \
    -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_DOH=ON \
    -DCURL_DISABLE_GETOPTIONS=ON -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_MIME=ON \
    -DCURL_DISABLE_NETRC=ON -DCURL_DISABLE_PROGRESS_METER=ON
cmake_build jsoncpp "$json_src" -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF \
    -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF

echo "$key_text" >"$prefix/.complete"
rm -rf "$work"
log "built in $((SECONDS - started)) s into $prefix"
echo "$prefix"
