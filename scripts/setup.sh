#!/usr/bin/env bash
# Installs everything the builds and tests need on Debian 12, and fetches the Windows encoder.
# Safe to run again: what is already there is left alone.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  cmake ninja-build g++ libgtest-dev libgmock-dev googletest clang-format
  g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth fonts-wine
  ffmpeg qt6-base-dev nlohmann-json3-dev libsndfile1-dev libasound2-dev libsystemd-dev
  adwaita-icon-theme fonts-dejavu-core xdg-utils openssl x11-utils locales dbus-daemon
  nsis zip librsvg2-bin icoutils help2man lintian desktop-file-utils appstream
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm fetches the Windows encoder. A machine whose Node.js came from elsewhere already has an npm
# that Debian's npm package would conflict with: take Debian's only when there is none.
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Windows build of FFmpeg, from the npm registry at a pinned version, checked against the
# registry's published digest before it is unpacked. Never committed.
win_ffmpeg_version=4.1.0
win_ffmpeg_sha512=Drt5u2vzDnIONf4ZEkKtFlbvwj6rI3kxw1Ck9fpudmtgaZIHD4ucsWB2lCZBXRxJgXR+2IMSti+4rtM4C4rXgg==
cache="$here/build/cache"
if [ ! -f "$cache/ffmpeg.exe" ]; then
  mkdir -p "$cache/npm"
  (cd "$cache/npm" && npm pack --silent "@ffmpeg-installer/win32-x64@$win_ffmpeg_version" >/dev/null)
  tarball="$cache/npm/ffmpeg-installer-win32-x64-$win_ffmpeg_version.tgz"
  digest=$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)
  if [ "$digest" != "$win_ffmpeg_sha512" ]; then
    echo "setup: the downloaded Windows encoder does not match its pinned digest" >&2
    exit 1
  fi
  tar -xzf "$tarball" -C "$cache/npm" package/ffmpeg.exe
  mv "$cache/npm/package/ffmpeg.exe" "$cache/ffmpeg.exe"
  rm -rf "$cache/npm"
fi
