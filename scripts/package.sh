#!/usr/bin/env bash
# Builds the packages into build/packages: the Debian package from an optimised Linux build, the
# Windows installer and portable zip from the Windows build. Installs what it needs first when
# run on its own (scripts/test.sh has done that already).
# Usage: scripts/package.sh [linux|windows]...
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
[ -n "${SKELLIVAR_SETUP_DONE:-}" ] || bash scripts/setup.sh

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(linux windows)
for target in "${targets[@]}"; do
  started=$SECONDS
  case $target in
    linux)
      cmake --preset linux-release >/dev/null
      cmake --build --preset linux-release
      cpack --preset deb
      rm -rf build/packages/_CPack_Packages
      ;;
    windows)
      cmake --preset windows >/dev/null
      cmake --build --preset windows --target skellivar_windows_packages
      ;;
    *)
      echo "package: unknown target '$target' (linux or windows)" >&2
      exit 2
      ;;
  esac
  echo "package: $target packages made in $((SECONDS - started)) s"
done
ls -l build/packages
