#!/usr/bin/env bash
# Runs a Windows test program under Wine in the build's own prefix.
# Wine's helper processes inherit the caller's pipes and keep them open, which makes CTest wait
# for them: the program's output goes to a file instead and is printed afterwards.
set -u
build_dir=${SKELLIVAR_WINE_BUILD_DIR:-$(cd "$(dirname "$1")/.." && pwd)}
export WINEPREFIX=${WINEPREFIX:-$build_dir/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
out=$(mktemp)
wine "$@" </dev/null >"$out" 2>&1
status=$?
cat "$out"
rm -f "$out"
exit $status
