#!/usr/bin/env bash
# Runs a command on the current X display, or on a fresh Xvfb screen
# (1920 x 1080) when there is none or MAREVO_FRESH_DISPLAY=1 asks for one.
set -euo pipefail
if [ "${MAREVO_FRESH_DISPLAY:-0}" != 1 ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
# Another run may take the same free number at the same moment: a server
# that does not come up means the next number is tried.
for n in $(seq 90 140); do
  [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] && continue
  Xvfb ":${n}" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 1 50); do
    kill -0 $xvfb 2>/dev/null || continue 2
    DISPLAY=":${n}" xdpyinfo >/dev/null 2>&1 && kill -0 $xvfb 2>/dev/null && break 2
    sleep 0.1
  done
  kill $xvfb 2>/dev/null || true
done
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=":${n}"
"$@"
