#!/usr/bin/env bash
# Builds the encoder the program ships (Windows) and the same build for this machine (Linux, for
# the tests) from Debian's FFmpeg source package, each file checked against the SHA-256 pinned in
# scripts/encoder-source.sha256. Built once per machine: the result is cached under
# build/cache/encoder-<key>, the key made of the source's checksums and the configure options,
# and build/cache/encoder-<target> points at the current one.
# Usage: scripts/encoder-build.sh windows|linux
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: encoder-build.sh windows|linux}

package=ffmpeg
version=7:7.1.5-0+deb13u1
upstream=7.1.5
# The archive and suite that serve this version: the mirror this machine's apt uses.
archive="http://deb.debian.org/debian trixie main"

# Only what the presets, the parts and FFmpeg's own command line need is encoded, muxed and
# filtered; every input that builds without outside libraries is read. The filters: those the
# presets name (scale, pad, aresample), those FFmpeg's command line puts in every graph (buffer,
# format, trim for -ss, null when there is nothing else) and those it adds to turn or crop a
# picture the way its file says.
common_options=(
  --disable-everything --disable-autodetect --disable-network --disable-doc --disable-debug
  --disable-ffplay --disable-ffprobe --disable-avdevice --disable-postproc
  --enable-gpl --enable-version3 --enable-static --disable-shared --pkg-config=false
  --enable-protocol=file,pipe
  --enable-decoders --enable-demuxers --enable-parsers
  --enable-encoder=mjpeg,pcm_s16le
  --enable-muxer=avi,segment
  --enable-filter=buffer,buffersink,abuffer,abuffersink,format,aformat,null,anull,scale,pad,aresample,trim,atrim,crop,transpose,hflip,vflip,rotate
)
case $target in
  windows)
    target_options=(--enable-cross-compile --target-os=mingw32 --arch=x86_64
      --cross-prefix=x86_64-w64-mingw32- --extra-ldflags=-static)
    program=ffmpeg.exe
    ;;
  linux)
    target_options=()
    program=ffmpeg
    ;;
  *)
    echo "encoder-build: unknown target $target" >&2
    exit 2
    ;;
esac

pins="$here/scripts/encoder-source.sha256"
key=$( (cat "$pins"; printf '%s\n' "${common_options[@]}") | sha256sum | cut -c1-16)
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
  (cd "$downloads" && apt-get -qq "${apt_options[@]}" source --download-only "$package=$version")
  if ! (cd "$downloads" && sha256sum --quiet -c "$pins"); then
    echo "encoder-build: the downloaded source does not match its pinned checksums" >&2
    exit 1
  fi
}

unpack_source() {
  local source="$work/source"
  rm -rf "$source" "$source.partial"
  mkdir -p "$source.partial"
  tar -xJf "$work/downloads/${package}_$upstream.orig.tar.xz" -C "$source.partial" --strip-components=1
  tar -xJf "$work/downloads/${package}_${version#*:}.debian.tar.xz" -C "$source.partial"
  # Debian's changes, in the order Debian applies them.
  local series="$source.partial/debian/patches/series"
  if [ -f "$series" ]; then
    grep -v '^\s*\(#\|$\)' "$series" | while read -r patch _; do
      patch -d "$source.partial" -p1 -s <"$source.partial/debian/patches/$patch"
    done
  fi
  mv "$source.partial" "$source"
}

# A build cut short goes on where it stopped the next time (make removes what it was writing).
build() {
  local folder="$work/build-$target"
  local started=$SECONDS
  mkdir -p "$folder"
  if [ ! -f "$folder/configured" ]; then
    (cd "$folder" &&
      nice -n 19 "$work/source/configure" "${common_options[@]}" "${target_options[@]}" \
        >configure.log) || fail_build "$folder"
    touch "$folder/configured"
  fi
  (cd "$folder" && nice -n 19 make -j"$(nproc)" >>make.log 2>&1) || fail_build "$folder"
  mkdir -p "$work/$target"
  cp "$folder/$program" "$result"
  echo "encoder-build: $target encoder built in $((SECONDS - started)) s"
  rm -rf "$folder"
}

fail_build() {
  echo "encoder-build: the $target build failed; see $1/configure.log, config.log, make.log" >&2
  exit 1
}

if [ ! -f "$result" ]; then
  [ -d "$work/source" ] || { fetch_source && unpack_source; }
  build
fi
ln -sfn "encoder-$key/$target" "$cache/encoder-$target"
