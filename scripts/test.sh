#!/usr/bin/env bash
# Builds and runs every test: the Linux build natively (ASan + UBSan), the Windows build under Wine.
# Installs what it needs first. Usage: scripts/test.sh [linux|windows]...
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh

builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(linux windows)

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

run_build() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  if [ "$preset" = windows ]; then
    bash scripts/wine-prefix.sh "$here/build/windows/wineprefix"
  fi
  local status=0
  ctest --preset "$preset" || status=$?
  if [ "$preset" = windows ]; then
    WINEPREFIX="$here/build/windows/wineprefix" wineserver -k 2>/dev/null || true
  fi
  return $status
}

failed=()
for preset in "${builds[@]}"; do
  echo "=== $preset build ==="
  if [ "$preset" = windows ] && [ -z "${DISPLAY:-}" ]; then
    # Wine needs an X display, and every Wine process of one prefix must see the same one.
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$(declare -f run_build); here='$here'; run_build windows" || failed+=("$preset")
  else
    run_build "$preset" || failed+=("$preset")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All tests passed."
