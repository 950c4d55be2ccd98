#!/usr/bin/env bash
echo "run: the Linux program is not built yet" >&2
exit 1
