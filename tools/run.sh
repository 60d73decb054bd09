#!/usr/bin/env bash
# `make run`: the aquarium on the current display; without one, on a
# virtual screen for a few seconds, saving screenshots of its windows.
set -euo pipefail
build=${1:-build}
program="$build/marevo"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$program"
fi
exec tools/with-display.sh tools/screenshot-run.sh "$build"
