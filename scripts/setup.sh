#!/usr/bin/env bash
# Installs everything the builds and tests need on Debian 12, and builds the encoder Windows
# ships (and the same build for this machine's tests) from Debian's FFmpeg source, with the
# decoding libraries it links in.
# Safe to run again: what is already there is left alone.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  cmake ninja-build g++ libgtest-dev libgmock-dev googletest clang-format
  g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth fonts-wine
  ffmpeg qt6-base-dev nlohmann-json3-dev libsndfile1-dev libasound2-dev libsystemd-dev
  adwaita-icon-theme fonts-dejavu-core xdg-utils openssl x11-utils locales dbus-daemon
  nsis zip librsvg2-bin icoutils help2man lintian desktop-file-utils appstream
  nasm xz-utils patch meson pkg-config libz-mingw-w64-dev zlib1g-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# FFmpeg 7.1.5 as Debian 13 ships its source, built once per machine (see the script).
bash "$here/scripts/encoder-build.sh" windows
bash "$here/scripts/encoder-build.sh" linux
