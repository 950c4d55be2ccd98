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

echo "run: no display here; starting a virtual display (Xvfb) and saving a picture of the window"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

display_fd_file=$(mktemp)
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$display_fd_file" 2>/dev/null &
xvfb_pid=$!
program_pid=""
# Ends only the two processes this script started.
cleanup() {
  set +e
  if [ -n "$program_pid" ]; then
    kill "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
  fi
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  rm -f "$display_fd_file"
}
trap cleanup EXIT

for _ in $(seq 100); do
  [ -s "$display_fd_file" ] && break
  sleep 0.1
done
display_number=$(head -n1 "$display_fd_file")
if [ -z "$display_number" ]; then
  echo "run: the virtual display did not start" >&2
  exit 1
fi
export DISPLAY=":$display_number"
echo "run: virtual display $DISPLAY"

"$program" &
program_pid=$!

window_id=""
for _ in $(seq 150); do
  window_id=$(xwininfo -name "$caption" 2>/dev/null |
    sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p' || true)
  [ -n "$window_id" ] && break
  if ! kill -0 "$program_pid" 2>/dev/null; then
    echo "run: the program ended before its window appeared" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$window_id" ]; then
  echo "run: the window did not appear" >&2
  exit 1
fi
# Let the window paint before the picture is taken.
sleep 1
ffmpeg -loglevel error -y -f x11grab -window_id "$window_id" -draw_mouse 0 -i "$DISPLAY" \
  -frames:v 1 "$screenshot"
echo "run: picture of the window saved as $screenshot"
