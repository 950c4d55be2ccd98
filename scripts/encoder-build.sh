#!/usr/bin/env bash
# Builds the encoder the program ships (Windows) and the same build for this machine (Linux, for
# the tests) from Debian's FFmpeg source package, with the decoding libraries FFmpeg has no
# decoder of its own for (dav1d for AV1, Speex, GSM) built from Debian's source packages too and
# linked in statically; each file is checked against the SHA-256 pinned in
# scripts/encoder-source.sha256. zlib comes from Debian's packages (libz-mingw-w64-dev for
# Windows, zlib1g-dev here). Built once per machine: the result is cached under
# build/cache/encoder-<key>, the key made of the source's checksums and the configure options,
# and build/cache/encoder-<target> points at the current one.
# Usage: scripts/encoder-build.sh windows|linux [--print-configure]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: encoder-build.sh windows|linux}

# Debian's source packages, name=version; FFmpeg first.
packages=(ffmpeg=7:7.1.5-0+deb13u1 dav1d=1.5.1-1 speex=1.2.1-3 libgsm=1.0.22-1)
# The archive and suite that serve these versions: the mirror this machine's apt uses.
archive="http://deb.debian.org/debian trixie main"

# Only what the presets, the parts and FFmpeg's own command line need is encoded, muxed and
# filtered; every input that builds without outside libraries is read. The filters: those the
# presets name (scale, pad, aresample), those FFmpeg's command line puts in every graph (buffer,
# format, trim for -ss, null when there is nothing else) and those it adds to turn or crop a
# picture the way its file says.
common_options=(
  --disable-everything --disable-autodetect --disable-network --disable-doc --disable-debug
  --disable-ffplay --disable-ffprobe --disable-avdevice --disable-postproc
  --enable-gpl --enable-version3 --enable-static --disable-shared --pkg-config=pkg-config --pkg-config-flags=--static
  --enable-protocol=file,pipe
  --enable-decoders --enable-demuxers --enable-parsers
  --enable-encoder=mjpeg,pcm_s16le
  --enable-muxer=avi,segment
  --enable-filter=buffer,buffersink,abuffer,abuffersink,format,aformat,null,anull,scale,pad,aresample,trim,atrim,crop,transpose,hflip,vflip,rotate
  --enable-zlib --enable-libdav1d --enable-libspeex --enable-libgsm
)
# How the libraries are built: only the static library, no programs.
dav1d_options=(--buildtype=release --default-library=static --libdir=lib
  -Denable_tools=false -Denable_tests=false -Denable_examples=false)
speex_options=(--disable-shared --enable-static --disable-binaries)
case $target in
  windows)
    host=x86_64-w64-mingw32
    target_options=(--enable-cross-compile --target-os=mingw32 --arch=x86_64
      --cross-prefix=$host- --extra-ldflags=-static)
    program=ffmpeg.exe
    ;;
  linux)
    host=
    target_options=()
    program=ffmpeg
    ;;
  *)
    echo "encoder-build: unknown target $target" >&2
    exit 2
    ;;
esac

pins="$here/scripts/encoder-source.sha256"
key=$( (cat "$pins"; printf '%s\n' "${common_options[@]}" "${dav1d_options[@]}" "${speex_options[@]}") |
  sha256sum | cut -c1-16)
cache="$here/build/cache"
work="$cache/encoder-$key"
result="$work/$target/$program"

# The configure line, as licenses/FFmpeg.txt quotes it.
if [ "${2:-}" = --print-configure ]; then
  echo "./configure ${common_options[*]} ${target_options[*]}"
  exit 0
fi

fetch_source() {
  local downloads="$work/downloads" apt="$work/apt"
  mkdir -p "$downloads" "$apt/lists/partial" "$apt/cache"
  # A private list of sources, lists and cache: the machine's own apt state stays as it is.
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive" \
    >"$apt/sources.list"
  local apt_options=(-o "Dir::Etc::sourcelist=$apt/sources.list" -o "Dir::Etc::sourceparts=/dev/null"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
  apt-get -qq "${apt_options[@]}" update
  (cd "$downloads" && apt-get -qq "${apt_options[@]}" source --download-only "${packages[@]}")
  if ! (cd "$downloads" && sha256sum --quiet -c "$pins"); then
    echo "encoder-build: the downloaded source does not match its pinned checksums" >&2
    exit 1
  fi
}

# A package into <root>/<name>: the upstream tarball, Debian's folder and Debian's changes, in the
# order Debian applies them.
unpack_package() {
  local name=${2%%=*} version=${2#*=}
  version=${version#*:}
  local upstream=${version%-*} folder="$1/$name"
  mkdir -p "$folder"
  tar -xf "$(ls "$work/downloads/${name}_$upstream".orig.tar.[gx]z)" -C "$folder" --strip-components=1
  tar -xf "$work/downloads/${name}_$version.debian.tar.xz" -C "$folder"
  local series="$folder/debian/patches/series"
  if [ -f "$series" ]; then
    grep -v '^\s*\(#\|$\)' "$series" | while read -r patch _; do
      patch -d "$folder" -p1 -s <"$folder/debian/patches/$patch"
    done
  fi
}

unpack_source() {
  rm -rf "$work/source" "$work/source.partial"
  local package
  for package in "${packages[@]}"; do
    unpack_package "$work/source.partial" "$package"
  done
  mv "$work/source.partial" "$work/source"
}

# The libraries go to libraries-<target>, which FFmpeg's configure is pointed at.
build_dav1d() {
  local cross=()
  [ -z "$host" ] || cross=(--cross-file "$work/source/dav1d/package/crossfiles/$host.meson")
  nice -n 19 meson setup "$1/dav1d" "$work/source/dav1d" --prefix="$prefix" "${dav1d_options[@]}" \
    "${cross[@]}" >"$1/dav1d.log" 2>&1
  nice -n 19 ninja -C "$1/dav1d" -j"$(nproc)" install >>"$1/dav1d.log" 2>&1
}

build_speex() {
  mkdir -p "$1/speex"
  (cd "$1/speex" &&
    nice -n 19 "$work/source/speex/configure" ${host:+--host=$host} --prefix="$prefix" \
      "${speex_options[@]}" >../speex.log 2>&1 &&
    nice -n 19 make -j"$(nproc)" install >>../speex.log 2>&1)
}

# GSM's own makefile builds in its folder: a copy is built, and only the static library.
build_gsm() {
  cp -r "$work/source/libgsm" "$1/gsm"
  (cd "$1/gsm" && nice -n 19 make -j"$(nproc)" lib/libgsm.a CC="${host:+$host-}gcc -ansi -pedantic" \
    AR="${host:+$host-}ar" RANLIB="${host:+$host-}ranlib" >../gsm.log 2>&1)
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$1/gsm/lib/libgsm.a" "$prefix/lib/"
  cp "$1/gsm/inc/gsm.h" "$prefix/include/"
}

build_libraries() {
  local folder=$1 library
  [ -f "$prefix/built" ] && return 0
  rm -rf "$prefix" "$folder/libraries"
  mkdir -p "$folder/libraries"
  for library in dav1d speex gsm; do
    "build_$library" "$folder/libraries" ||
      fail_build "the library $library; see $folder/libraries/$library.log"
  done
  touch "$prefix/built"
}

# A build cut short goes on where it stopped the next time (make removes what it was writing).
build() {
  local folder="$work/build-$target"
  local started=$SECONDS
  prefix="$work/libraries-$target"
  mkdir -p "$folder"
  build_libraries "$folder"
  if [ ! -f "$folder/configured" ]; then
    (cd "$folder" &&
      PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" nice -n 19 "$work/source/ffmpeg/configure" \
        "${common_options[@]}" "${target_options[@]}" \
        --extra-cflags="-I$prefix/include" --extra-ldflags="-L$prefix/lib" >configure.log) ||
      fail_build "FFmpeg; see $folder/configure.log, config.log, make.log"
    touch "$folder/configured"
  fi
  (cd "$folder" && nice -n 19 make -j"$(nproc)" >>make.log 2>&1) ||
    fail_build "FFmpeg; see $folder/configure.log, config.log, make.log"
  mkdir -p "$work/$target"
  cp "$folder/$program" "$result"
  echo "encoder-build: $target encoder built in $((SECONDS - started)) s on $(nproc) processors"
  rm -rf "$folder"
}

fail_build() {
  echo "encoder-build: the $target build of $2 failed" >&2
  exit 1
}

if [ ! -f "$result" ]; then
  [ -d "$work/source" ] || { fetch_source && unpack_source; }
  build
fi
ln -sfn "encoder-$key/$target" "$cache/encoder-$target"
