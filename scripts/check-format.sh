#!/usr/bin/env bash
# Fails when a C++ file of src/ or tests/ is not laid out as the project's .clang-format says.
# Usage: scripts/check-format.sh (prints clang-format's findings; reformat with clang-format -i).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
find src tests -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --style=file --dry-run --Werror
echo "format: every C++ file of src/ and tests/ follows .clang-format"
