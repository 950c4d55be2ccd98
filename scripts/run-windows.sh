#!/usr/bin/env bash
echo "run: the Windows program is not built yet" >&2
exit 1
