#!/bin/bash
# Every core busy: the console program at one file at once and at Automatic against the limit
# the machine sets (processor time of the one-piece run over the logical processors), and bare
# FFmpeg N at a time, on real sources made here by the host's FFmpeg. Prints figures; not a test.
# Usage: scripts/every-core-benchmark.sh [--short] [--wine] [rounds]
#   --short  one-minute films and six clips, to try it quickly (a few minutes)
#   --wine   the Windows build under Wine (build it first: cmake --build --preset windows)
# The sources are made once into build/every-core-sources and kept for later runs.
set -euo pipefail
cd "$(dirname "$0")/.."

film_seconds=600
clips=20
wine=0
rounds=1
for argument in "$@"; do
  case "$argument" in
    --short) film_seconds=60 clips=6 ;;
    --wine) wine=1 ;;
    [0-9]*) rounds=$argument ;;
    *) echo "usage: $0 [--short] [--wine] [rounds]" >&2; exit 2 ;;
  esac
done

sources=$PWD/build/every-core-sources
mkdir -p "$sources"

# make NAME ARGUMENTS...: the source, once; written aside first so that a cut-short run is redone.
make_source() {
  local name=$1
  shift
  [ -s "$sources/$name" ] && return 0
  echo "Making $name..."
  ffmpeg -hide_banner -loglevel error -y "$@" -f mp4 "$sources/$name.part"
  mv "$sources/$name.part" "$sources/$name"
}

# A moving picture with grain at a film's rate, H.264 at a camera's bit rate, and AAC sound.
make_film() {
  local name=$1 size=$2 rate=$3 bits=$4 seconds=$5
  make_source "$name" \
    -f lavfi -i "testsrc2=duration=$seconds:size=$size:rate=$rate,noise=alls=12:allf=t" \
    -f lavfi -i "sine=frequency=440:duration=$seconds:sample_rate=48000" \
    -c:v libx264 -preset veryfast -b:v "$bits" -pix_fmt yuv420p -c:a aac -shortest
}

make_film "film-1080p-$film_seconds.mp4" 1920x1080 24000/1001 10M "$film_seconds"
make_film "film-480p-$film_seconds.mp4" 854x480 24000/1001 2700k "$film_seconds"
make_film clip-720p-20.mp4 1280x720 30 6M 20

if [ "$wine" = 1 ]; then
  build=build/windows
  [ -x "$build/bin/every_core_benchmark.exe" ] || { echo "build the windows preset first" >&2; exit 1; }
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c \
    'bash scripts/wine-prefix.sh "$PWD/build/windows/wineprefix" && cd build/windows/bin &&
     bash ../../../scripts/wine-run.sh ./every_core_benchmark.exe "$@"' \
    benchmark "Z:$sources" "$film_seconds" "$clips" "$rounds"
else
  cmake --preset linux-benchmark >/dev/null
  cmake --build --preset linux-benchmark --target every_core_benchmark
  cd build/linux-benchmark/bin
  ./every_core_benchmark "$sources" "$film_seconds" "$clips" "$rounds"
fi
