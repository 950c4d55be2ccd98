#!/usr/bin/env bash
# Builds (if needed) and starts the program. Usage: scripts/run.sh [--windows]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh
echo "run: no front-end is built yet; scripts/test.sh runs the tests." >&2
exit 1
