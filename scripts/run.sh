#!/usr/bin/env bash
# Installs what it needs, builds (if needed) and starts the program.
# Usage: scripts/run.sh            the Linux program (Qt)
#        scripts/run.sh --windows  the Windows program under Wine
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh
if [ "${1:-}" = "--windows" ]; then
  exec bash scripts/run-windows.sh
fi
exec bash scripts/run-linux.sh
