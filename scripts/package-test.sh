#!/usr/bin/env bash
# Installs the packages in build/packages for real and checks what a user gets:
#   linux    lintian; dpkg -i on this machine; the installed tree; the installed skellivar-cli
#            converts a clip with the packaged encoder link and Ctrl+C stops it; dpkg -r leaves
#            no file of the package behind (removed however the test ends).
#   windows  (under Wine, in the Windows build's own prefix, with a display) the installer with
#            /S; the installed skellivar-cli.exe converts a clip; the uninstall entry; the
#            installer refuses to run over a running copy; the uninstaller with /S removes every
#            installed file and the entry and keeps the settings; the portable zip unpacked into
#            a fresh folder converts a clip.
# Usage: scripts/package-test.sh linux|windows   (after scripts/package.sh made the packages)
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
version=$(sed -n 's/^project(Skellivar VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
packages="$here/build/packages"
work=$(mktemp -d)
failures=0
cleanups=()
cleanup() {
  local step
  for step in "${cleanups[@]}"; do eval "$step"; done
  rm -rf "$work"
}
trap cleanup EXIT

check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}

# make_clip FILE SECONDS [RATE]: a test picture with a tone, made with Debian's encoder.
make_clip() {
  ffmpeg -loglevel error -y -f lavfi -i "testsrc=duration=$2:size=320x240:rate=${3:-25}" \
    -f lavfi -i "sine=frequency=440:duration=$2:sample_rate=8000" -c:v mpeg4 -c:a aac -b:a 16k \
    -shortest "$1"
}

# A Wii AVI: Motion-JPEG video and 16-bit PCM sound.
is_wii_avi() {
  [ -s "$1" ] &&
    [ "$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$1" | sort | tr '\n' ' ')" = \
      "mjpeg pcm_s16le " ]
}

test_linux() {
  local deb="$packages/skellivar_${version}_amd64.deb"
  check "the Debian package was made" test -f "$deb" || return
  check "lintian reports no errors" lintian --fail-on error "$deb"
  check "it depends on the encoder and on the libraries its programs use" \
    bash -c "dpkg-deb -f '$deb' Depends | grep -q 'ffmpeg' && dpkg-deb -f '$deb' Depends | grep -q 'libqt6widgets6'"

  check "cmake --install lays out the same tree under another prefix" bash -c "
    cmake --install '$here/build/linux-release' --prefix '$work/prefix' >/dev/null &&
    [ \"\$(readlink -f '$work/prefix/bin/skellivar-cli')\" = '$work/prefix/lib/skellivar/skellivar-cli' ] &&
    [ \"\$(readlink '$work/prefix/lib/skellivar/ffmpeg/ffmpeg')\" = /usr/bin/ffmpeg ] &&
    [ -f '$work/prefix/share/applications/org.example.skellivar.desktop' ]"

  cleanups+=("dpkg-query -W skellivar >/dev/null 2>&1 && dpkg -r skellivar >/dev/null")
  check "dpkg -i installs it" dpkg -i "$deb" || return

  check "the programs in /usr/bin are links to /usr/lib/skellivar" bash -c \
    '[ "$(readlink -f /usr/bin/skellivar)" = /usr/lib/skellivar/skellivar ] &&
     [ "$(readlink -f /usr/bin/skellivar-cli)" = /usr/lib/skellivar/skellivar-cli ]'
  check "the packaged encoder is a link to the system's ffmpeg" bash -c \
    '[ -L /usr/lib/skellivar/ffmpeg/ffmpeg ] &&
     [ "$(readlink -f /usr/lib/skellivar/ffmpeg/ffmpeg)" = "$(readlink -f /usr/bin/ffmpeg)" ]'
  check "the completion sound lies beside the programs" \
    bash -c 'compgen -G "/usr/lib/skellivar/sound/*.wav" >/dev/null'
  local desktop=/usr/share/applications/org.example.skellivar.desktop
  check "the desktop entry is valid" desktop-file-validate "$desktop"
  check "the desktop entry opens video files" bash -c \
    "grep -qx 'Exec=skellivar %F' '$desktop' && grep -q '^MimeType=.*video/mp4;.*video/x-matroska;' '$desktop'"
  check "the AppStream metadata is valid" \
    appstreamcli validate --no-net /usr/share/metainfo/org.example.skellivar.metainfo.xml
  check "the icon is in the hicolor theme, as pictures and as SVG" test -f \
    /usr/share/icons/hicolor/48x48/apps/skellivar.png -a -f /usr/share/icons/hicolor/256x256/apps/skellivar.png \
    -a -f /usr/share/icons/hicolor/scalable/apps/skellivar.svg
  # Read from the package: a minimal system may be set to leave manual pages out when installing.
  check "skellivar-cli has a manual page" bash -c "dpkg-deb --fsys-tarfile '$deb' |
    tar -xO ./usr/share/man/man1/skellivar-cli.1.gz | zcat >'$work/man' &&
    grep -q '^\.TH SKELLIVAR-CLI' '$work/man' && grep -q 'preset' '$work/man'"

  mkdir -p "$work/out"
  make_clip "$work/clip.mp4" 2
  check "the installed skellivar-cli converts a clip" bash -c \
    "/usr/bin/skellivar-cli --output '$work/out' '$work/clip.mp4' >'$work/convert.log' 2>&1 ||
     { cat '$work/convert.log'; false; }"
  check "the converted file is a Wii AVI" is_wii_avi "$work/out/Converted-clip.avi"

  # An hour at one picture a second: quick to make, while converting it (to 24 pictures a
  # second) takes about a minute, far longer than a Stop may take.
  make_clip "$work/long.mp4" 3600 1
  check "Ctrl+C stops the installed skellivar-cli and its encoder" stop_linux_cli

  dpkg-query -L skellivar >"$work/files"
  check "dpkg -r removes it" dpkg -r skellivar
  check "no file of the package is left" bash -c '
    left=0
    while read -r path; do
      if { [ -e "$path" ] || [ -L "$path" ]; } && [ ! -d "$path" ]; then echo "left: $path"; left=1; fi
    done <"$1"
    [ ! -e /usr/lib/skellivar ] && [ $left = 0 ]' _ "$work/files"
}

# Starts a long conversion, sends SIGINT to the skellivar-cli it started once the encoder runs,
# and expects both to end and the row to read "Stopped".
stop_linux_cli() {
  local log="$work/stop.log" pid encoder="" ended=no
  /usr/bin/skellivar-cli --output "$work/out" "$work/long.mp4" >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    encoder=$(pgrep -P "$pid" | head -n1)
    [ -n "$encoder" ] && break
    sleep 0.1
  done
  if [ -z "$encoder" ]; then
    echo "the encoder did not start"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 1
  fi
  sleep 1
  kill -INT "$pid"
  for _ in $(seq 150); do
    if ! kill -0 "$pid" 2>/dev/null; then
      ended=yes
      break
    fi
    sleep 0.1
  done
  if [ $ended = no ]; then
    echo "skellivar-cli did not end within 15 s of Ctrl+C"
    # Ended by the test that started it; its encoder ends by itself at the end of its input.
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    cat "$log"
    return 1
  fi
  wait "$pid" 2>/dev/null
  local encoder_ended=no
  for _ in $(seq 50); do
    if ! kill -0 "$encoder" 2>/dev/null; then
      encoder_ended=yes
      break
    fi
    sleep 0.1
  done
  grep -q "Stopped" "$log" && [ $encoder_ended = yes ] || { cat "$log"; false; }
}

# Runs a Windows program in the prefix; its output goes to a file first (see wine-run.sh).
wine_run() { bash "$here/scripts/wine-run.sh" "$@"; }
# A Linux path as Wine's Z: drive sees it.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

test_windows() {
  export WINEPREFIX="$here/build/windows/wineprefix"
  export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
  local setup="$packages/Skellivar-$version-setup.exe"
  local zip="$packages/Skellivar-$version-windows-x64.zip"
  local user_dir
  user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
  local installed="$user_dir/AppData/Local/Programs/Skellivar"
  local shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Skellivar.lnk"
  local uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Skellivar'
  local settings_key='HKCU\Software\Korvanel\Skellivar'
  check "the installer and the zip were made" test -f "$setup" -a -f "$zip" || return
  bash scripts/wine-prefix.sh "$WINEPREFIX" || return

  make_clip "$work/clip.mp4" 2
  mkdir -p "$work/out-installed" "$work/out-portable"

  check "the installer runs silently" wine_run "$setup" /S || return
  cleanups+=("[ -f '$installed/uninstall.exe' ] && wine_run '$installed/uninstall.exe' /S >/dev/null")
  check "it lays the program out as the program expects" test -f "$installed/Skellivar.exe" \
    -a -f "$installed/skellivar-cli.exe" -a -f "$installed/ffmpeg/ffmpeg.exe" \
    -a -f "$installed/licenses/COPYING.txt" -a -f "$installed/licenses/FFmpeg.txt" \
    -a -f "$installed/licenses/Libraries.txt"
  check "the completion sound is installed" bash -c "compgen -G '$installed/sound/*.wav' >/dev/null"
  check "the installed encoder is our FFmpeg 7.1.5 build" bash -c \
    "bash '$here/scripts/wine-run.sh' '$installed/ffmpeg/ffmpeg.exe' -version 2>/dev/null |
       grep -q '^ffmpeg version 7\.1\.5 '"
  # Static: Windows' own DLLs only; and it reads and writes files and pipes, nothing else.
  check "the installed encoder needs no DLL that Windows lacks" bash -c "
    dlls=\$(x86_64-w64-mingw32-objdump -p '$installed/ffmpeg/ffmpeg.exe' | sed -n 's/^\tDLL Name: //p')
    [ -n \"\$dlls\" ] && ! printf '%s\n' \"\$dlls\" | grep -qviE '^(kernel32|shell32|bcrypt|msvcrt)\.dll\$'"
  check "the installed encoder has no network protocol and no device" bash -c "
    encoder() { bash '$here/scripts/wine-run.sh' '$installed/ffmpeg/ffmpeg.exe' -hide_banner \"\$@\" 2>/dev/null | tr -d '\r'; }
    protocols=\$(encoder -protocols | sed -n '/^Input:/,\$p' | tr -d ' ' | grep -v ':\$' | sort -u | tr '\n' ' ')
    [ \"\$protocols\" = 'file pipe ' ] && ! encoder -devices | sed -n '/---/,\$p' | tail -n +2 | grep -q ."
  check "a Start-menu shortcut is made" test -f "$shortcut"
  check "the executables carry version information and the icon" bash -c "
    for exe in '$installed/Skellivar.exe' '$installed/skellivar-cli.exe'; do
      wrestool --list --type=16 \"\$exe\" | grep -q . && wrestool --list --type=14 \"\$exe\" | grep -q . || exit 1
    done"
  check "the uninstall entry names the program and its version" bash -c "
    wine_run() { bash '$here/scripts/wine-run.sh' \"\$@\"; }
    wine_run reg query '$uninstall_key' >'$work/entry' &&
      grep -q 'DisplayName.*Skellivar' '$work/entry' && grep -q 'DisplayVersion.*$version' '$work/entry' &&
      grep -q 'Publisher.*Korvanel' '$work/entry' && grep -q 'UninstallString.*uninstall.exe' '$work/entry' ||
      { cat '$work/entry'; false; }"

  check "the installed skellivar-cli.exe converts a clip" wine_run "$installed/skellivar-cli.exe" \
    --output "$(windows_path "$work/out-installed")" "$(windows_path "$work/clip.mp4")"
  check "the converted file is a Wii AVI" is_wii_avi "$work/out-installed/Converted-clip.avi"

  check "the installer refuses to install over a running copy" refuse_over_running_copy \
    "$setup" "$installed"

  # A value of the user's settings, which uninstalling must leave alone.
  local had_settings=no
  wine_run reg query "$settings_key" >/dev/null 2>&1 && had_settings=yes
  wine_run reg add "$settings_key" /v PackageTestMarker /t REG_SZ /d kept /f >/dev/null
  check "the uninstaller runs silently" wine_run "$installed/uninstall.exe" /S
  # It copies itself to the temporary folder and returns before it has finished.
  for _ in $(seq 300); do
    [ -e "$installed" ] || break
    sleep 0.1
  done
  check "no installed file is left" test ! -e "$installed" -a ! -e "$shortcut"
  check "the uninstall entry is gone" bash -c "! bash '$here/scripts/wine-run.sh' reg query '$uninstall_key' >/dev/null 2>&1"
  check "the user's settings are kept" bash -c "bash '$here/scripts/wine-run.sh' reg query '$settings_key' /v PackageTestMarker >/dev/null"
  if [ $had_settings = yes ]; then
    wine_run reg delete "$settings_key" /v PackageTestMarker /f >/dev/null
  else
    wine_run reg delete "$settings_key" /f >/dev/null
  fi

  mkdir -p "$work/portable"
  check "the zip unpacks" unzip -q "$zip" -d "$work/portable"
  check "the unpacked skellivar-cli.exe converts a clip" wine_run \
    "$work/portable/Skellivar/skellivar-cli.exe" --output "$(windows_path "$work/out-portable")" \
    "$(windows_path "$work/clip.mp4")"
  check "the converted file is a Wii AVI" is_wii_avi "$work/out-portable/Converted-clip.avi"
}

# Starts the installed Skellivar.exe, runs the installer silently over it, expects it to refuse
# (status 3) and leave the files alone, then ends the copy it started.
refuse_over_running_copy() {
  local setup=$1 installed=$2 pid status
  [ -n "${DISPLAY:-}" ] || { echo "no display to start the program on"; return 1; }
  source "$here/scripts/virtual-display.sh"
  wine "$installed/Skellivar.exe" </dev/null >/dev/null 2>&1 &
  pid=$!
  if ! wait_for_window "Skellivar v1.0" "$pid" 300; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 1
  fi
  local before
  before=$(stat -c %Y "$installed/Skellivar.exe")
  wine_run "$setup" /S
  status=$?
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ $status = 3 ] && [ "$(stat -c %Y "$installed/Skellivar.exe")" = "$before" ] ||
    { echo "the installer ended with status $status"; false; }
}

case ${1:-} in
  linux) test_linux ;;
  windows) test_windows ;;
  *)
    echo "usage: scripts/package-test.sh linux|windows" >&2
    exit 2
    ;;
esac
if [ $failures -gt 0 ]; then
  echo "package-test $1: $failures check(s) FAILED"
  exit 1
fi
echo "package-test $1: all checks passed"
