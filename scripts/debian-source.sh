# Sourced by the scripts that build third-party libraries from this Debian release's source
# packages (windows-deps.sh, linux-deps.sh). The caller sets `root` (its cache folder),
# `log_name`, and before unpacking or building: `work`, `version` (package -> version),
# `cmake_common` and `jobs`.
#
# The machine's apt has no source entries; a private source list made from its own `deb`
# entries, with private apt state, leaves the system's apt configuration untouched.

log() { echo "$log_name: $*" >&2; }

# Private apt: its own source list, lists and archives under $root/apt.
apt_dir=$root/apt
apt_opts=(-o "Dir::State=$apt_dir/state" -o "Dir::State::status=/var/lib/dpkg/status"
    -o "Dir::Cache=$apt_dir/cache" -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d" -o "APT::Sandbox::User=root")

write_source_list() {
    mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
    local list=$apt_dir/sources.list.new
    : >"$list"
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$list"
    done
    rm -f "$apt_dir/sources.list.d/"*.sources
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        # deb822: every stanza that lists `deb` becomes a source stanza.
        sed -E 's/^(Types:.*[[:space:]])deb([[:space:]]|$)/\1deb-src\2/; s/^Types:[[:space:]]*deb([[:space:]]|$)/Types: deb-src\1/' \
            "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
    done
    mv "$list" "$apt_dir/sources.list"
}

apt_update() {
    write_source_list
    log "reading the source package lists"
    apt-get "${apt_opts[@]}" -qq update >&2
}

# Downloads a source package into $downloads and prints its version: the one asked for when
# given and served, else the newest the mirror serves (a suite's source pool may be missing
# from it, then the next older version is taken). Files already downloaded are kept and not
# fetched again.
downloads=$root/sources
fetch() {
    local p=$1 wanted=${2:-} v
    mkdir -p "$downloads"
    for v in $wanted $(apt-cache "${apt_opts[@]}" showsrc --only-source "$p" |
        sed -n 's/^Version: //p' | sort -u | sort -r -V); do
        if (cd "$downloads" && apt-get "${apt_opts[@]}" -qq source --download-only "$p=$v" \
            >/dev/null 2>&1); then
            echo "$v"
            return 0
        fi
    done
    return 1
}

unpack() {
    local p=$1 v=${version[$1]}
    dpkg-source --no-check -x "$downloads/${p}_${v#*:}.dsc" "$work/$p" >/dev/null
    echo "$work/$p"
}

cmake_build() {
    local name=$1 src=$2
    shift 2
    local started=$SECONDS
    log "building $name"
    cmake -S "$src" -B "$work/build-$name" "${cmake_common[@]}" "$@" >"$work/$name.log" 2>&1 &&
        cmake --build "$work/build-$name" -j "$jobs" >>"$work/$name.log" 2>&1 &&
        cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 || {
        tail -n 40 "$work/$name.log" >&2
        log "$name failed (log: $work/$name.log)"
        exit 1
    }
    log "$name built in $((SECONDS - started)) s"
}

# The cache folder for a build named name and described by key_text (versions, compiler, and
# these build steps: the calling script and this helper): sets key and prefix, and when that
# build is complete prints the folder and ends the script.
use_cache() {
    key_text+=" $(cat "$0" "$here/debian-source.sh" | sha256sum | cut -c1-16)"
    key="$1-$(echo "$key_text" | sha256sum | cut -c1-12)"
    prefix=$root/$key
    if [ -f "$prefix/.complete" ]; then
        echo "$prefix"
        exit 0
    fi
}
