# Sourced by the run scripts: a virtual display for a machine without one, and waiting for a
# program's window to appear on it.

# Starts Xvfb on a free display and exports DISPLAY; sets xvfb_pid for the caller's clean-up.
start_virtual_display() {
  local display_fd_file
  display_fd_file=$(mktemp)
  Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$display_fd_file" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$display_fd_file" ] && break
    sleep 0.1
  done
  local display_number
  display_number=$(head -n1 "$display_fd_file")
  rm -f "$display_fd_file"
  if [ -z "$display_number" ]; then
    echo "run: the virtual display did not start" >&2
    return 1
  fi
  export DISPLAY=":$display_number"
  echo "run: virtual display $DISPLAY"
}

# wait_for_window CAPTION PID TENTHS: sets window_id once a window of that caption shows, or fails
# when the program ends first or TENTHS tenths of a second pass.
wait_for_window() {
  local caption=$1 pid=$2 tenths=$3
  window_id=""
  for _ in $(seq "$tenths"); do
    window_id=$(xwininfo -name "$caption" 2>/dev/null |
      sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p' || true)
    [ -n "$window_id" ] && return 0
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "run: the program ended before its window appeared" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "run: the window did not appear" >&2
  return 1
}
