#!/usr/bin/env bash
# Checks the C++ files' layout (scripts/check-format.sh), then builds and runs every test: the Linux
# build natively (ASan + UBSan), the Windows build under Wine.
# Then builds each platform's packages and installs them for real (scripts/package-test.sh: the
# Debian package is installed on this machine and removed again).
# The optimised linux-benchmark build, whose programs the benchmarks' figures come from, is only
# built: it has no tests of its own, and building it keeps it from breaking unseen.
# Installs what it needs first. Usage: scripts/test.sh [linux|linux-benchmark|windows]...
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh
export SKELLIVAR_SETUP_DONE=1
bash scripts/check-format.sh

builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(linux linux-benchmark windows)

# A runtime folder of this run only: the programs' temporary folder (their log and lock) lies
# there, so a test run never touches the user's own, and Qt finds one.
run_dir=$(mktemp -d)
chmod 700 "$run_dir"
export XDG_RUNTIME_DIR=$run_dir
trap 'rm -rf "$run_dir"' EXIT

# Every step is checked by hand: errexit does not hold inside a function called from `||`.
run_build() {
  local preset=$1
  cmake --preset "$preset" >/dev/null || return 1
  cmake --build --preset "$preset" || return 1
  [ "$preset" != linux-benchmark ] || return 0
  local status=0
  if [ "$preset" = windows ]; then
    local prefix="$here/build/windows/wineprefix"
    # Stop the prefix's Wine processes however the run ends, so nothing outlives it.
    trap "WINEPREFIX='$prefix' wineserver -k 2>/dev/null || true" EXIT
    bash scripts/wine-prefix.sh "$prefix" || return 1
  fi
  ctest --preset "$preset" || status=$?
  bash scripts/package.sh "$preset" && bash scripts/package-test.sh "$preset" || status=1
  return $status
}

failed=()
for preset in "${builds[@]}"; do
  echo "=== $preset build ==="
  started=$SECONDS
  if [ "$preset" = windows ] && [ -z "${DISPLAY:-}" ]; then
    # Wine needs an X display, and every Wine process of one prefix must see the same one.
    xvfb-run -a -s "-screen 0 1280x1024x24" \
      bash -c "$(declare -f run_build); here='$here'; cd '$here'; run_build windows" ||
      failed+=("$preset")
  elif [ "$preset" = windows ]; then
    (run_build windows) || failed+=("$preset")
  else
    run_build "$preset" || failed+=("$preset")
  fi
  echo "=== $preset build: $((SECONDS - started)) s ==="
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All tests passed."
