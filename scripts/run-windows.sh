#!/usr/bin/env bash
# Builds the Windows program when needed and starts it under Wine. Without a display it starts a
# virtual one, takes a picture of the window into build/, and ends the program again.
# The program runs in a Wine prefix of its own (build/windows/run-prefix), so that a run never
# shares a prefix, and with it the settings and the X display, with a test run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build="$here/build/windows"
program="$build/bin/Skellivar.exe"
screenshot="$here/build/skellivar-windows.png"
caption="Skellivar v1.0"
export WINEPREFIX="$build/run-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES=mscoree,mshtml=

cmake --preset windows >/dev/null
# The program and what it finds beside itself: ffmpeg\ffmpeg.exe and sound\.
cmake --build --preset windows --target Skellivar skellivar_runtime -j2

if [ -n "${DISPLAY:-}" ]; then
  bash scripts/wine-prefix.sh "$WINEPREFIX"
  exec wine "$program"
fi

source "$here/scripts/virtual-display.sh"
xvfb_pid=""
echo "run: no display here; starting a virtual display (Xvfb) and saving a picture of the window"
program_pid=""
cleanup() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    # Asked to close like any window first; only a program that does not listen is ended.
    timeout 10 wine taskkill /im Skellivar.exe >/dev/null 2>&1 || true
    timeout 10 tail --pid="$program_pid" -f /dev/null 2>/dev/null || kill "$program_pid" 2>/dev/null || true
  fi
  # Every Wine process of this prefix saw the virtual display: they must be gone with it.
  timeout 30 wineserver -w 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

start_virtual_display

bash scripts/wine-prefix.sh "$WINEPREFIX"
wine "$program" </dev/null >/dev/null 2>&1 &
program_pid=$!

wait_for_window "$caption" "$program_pid" 300
# Let the window paint before the picture is taken.
sleep 2
# Taken from the screen at the window's place, so that what Wine shows in windows of its own
# over it (a hint) is in the picture too.
geometry=$(xwininfo -id "$window_id")
field() { sed -n "s/^ *$1: *\(-\{0,1\}[0-9]*\).*/\1/p" <<<"$geometry"; }
ffmpeg -loglevel error -y -f x11grab -video_size "$(field Width)x$(field Height)" -draw_mouse 0 \
  -i "$DISPLAY+$(field 'Absolute upper-left X'),$(field 'Absolute upper-left Y')" \
  -frames:v 1 "$screenshot"
echo "run: picture of the window saved as $screenshot"
