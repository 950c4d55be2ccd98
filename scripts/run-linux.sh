#!/usr/bin/env bash
# Builds the Linux program when needed and starts it. Without a display it starts a virtual one,
# takes a picture of the window into build/, and ends the program again.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build/app-linux"
program="$build/bin/skellivar"
screenshot="$here/build/skellivar-linux.png"
caption="Skellivar v1.0"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKELLIVAR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target skellivar -j2

if [ -n "${DISPLAY:-}" ]; then
  exec "$program"
fi

source "$here/scripts/virtual-display.sh"
xvfb_pid=""
echo "run: no display here; starting a virtual display (Xvfb) and saving a picture of the window"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

program_pid=""
# Ends only the two processes this script started.
cleanup() {
  set +e
  if [ -n "$program_pid" ]; then
    kill "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

start_virtual_display

"$program" &
program_pid=$!

wait_for_window "$caption" "$program_pid" 150
# Let the window paint before the picture is taken.
sleep 1
ffmpeg -loglevel error -y -f x11grab -window_id "$window_id" -draw_mouse 0 -i "$DISPLAY" \
  -frames:v 1 "$screenshot"
echo "run: picture of the window saved as $screenshot"
