#!/usr/bin/env bash
# Collects the windows' pictures the UI tests save into build/screenshots/: the Qt windows at
# 96 dots per inch and at twice that (qt-96/, qt-192/), the Win32 windows under Wine at 96 and
# 144 dots per inch (win32-96/, win32-144/, converted to PNG). Run after both builds.
# Usage: scripts/screenshots.sh [qt|win32]...
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$here/build/screenshots
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(qt win32)
run_dir=$(mktemp -d)
trap 'rm -rf "$run_dir"' EXIT
export XDG_RUNTIME_DIR=$run_dir

qt_pictures() {
  local dpi=$1 target=$out/qt-$1
  rm -rf "$here/build/linux/screenshots" && mkdir -p "$target"
  # A screen large enough for the window at that resolution (the default one is 800 by 800).
  local screen=$run_dir/screen-$dpi.json
  printf '{"screens": [{"name": "screen", "x": 0, "y": 0, "width": 2400, "height": 1800, "logicalDpi": %s, "logicalBaseDpi": 96, "dpr": 1}]}' "$dpi" >"$screen"
  local platform="offscreen:configfile=$screen"
  QT_QPA_PLATFORM=$platform "$here/build/linux/bin/qt_window_test" \
    --gtest_filter='*Tab*:*Grows*:*DesignedSize*' >/dev/null || true
  QT_QPA_PLATFORM=$platform "$here/build/linux/bin/qt_batch_test" \
    --gtest_filter='*Failed*:*Tidying*:*RunningRow*:*PowerOff*:*TimeLeft*:*RowMenu*' >/dev/null || true
  cp "$here"/build/linux/screenshots/*.png "$target/"
}

win32_pictures() {
  local dpi=$1 target=$out/win32-$1 prefix=$here/build/windows/wineprefix
  rm -rf "$here/build/windows/screenshots" && mkdir -p "$target"
  xvfb-run -a -s "-screen 0 1600x1200x24" bash -c "
    export WINEPREFIX='$prefix' WINEDEBUG=-all
    bash '$here/scripts/wine-prefix.sh' '$prefix'
    wine reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
    cd '$here/build/windows' && bash ../../scripts/wine-run.sh bin/ui_win32_test.exe \
      --gtest_filter='MainWindowTest.StartsIdle*:MainWindowTest.Tab*:MainWindowTest.Grows*:QueueRowsTest.AFailed*:QueueRowsTest.*Tidying*:QueueRowsTest.TheRowMenu*:SettingsDialogTest.EveryClick*:MainWindowTest.*TimeLeft*' >/dev/null || true
    wine reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
    wineserver -k 2>/dev/null || true"
  for picture in "$here"/build/windows/screenshots/*.bmp; do
    ffmpeg -loglevel error -y -i "$picture" "$target/$(basename "${picture%.bmp}").png"
  done
}

for kind in "${kinds[@]}"; do
  case $kind in
    qt) qt_pictures 96; qt_pictures 192 ;;
    win32) win32_pictures 96; win32_pictures 144 ;;
  esac
done
echo "Pictures in $out"
