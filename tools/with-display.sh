#!/usr/bin/env bash
# Runs a command on the current X display, or on a fresh Xvfb screen
# (1920 x 1080) when there is none or MAREVO_FRESH_DISPLAY=1 asks for one.
set -euo pipefail
if [ "${MAREVO_FRESH_DISPLAY:-0}" != 1 ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
if ! command -v Xvfb >/dev/null || ! command -v xdpyinfo >/dev/null; then
  echo "with-display.sh: Xvfb and xdpyinfo are needed for a virtual display (Debian packages xvfb, x11-utils)" >&2
  exit 1
fi
# Another run may take the same free number at the same moment: a server
# that ends at once means the next number is tried. One that runs but does
# not answer within 20 s (a busy machine takes a few) is given up on.
xvfb=""
for n in $(seq 90 140); do
  [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] && continue
  # No screen saver: the tank stops drawing while one runs. No reset when
  # the last client leaves: a reset drops every client still connecting.
  Xvfb ":${n}" -screen 0 1920x1080x24 -s 0 -noreset -nolisten tcp >/dev/null 2>&1 &
  candidate=$!
  for _ in $(seq 1 200); do
    kill -0 $candidate 2>/dev/null || continue 2
    if DISPLAY=":${n}" xdpyinfo >/dev/null 2>&1 && kill -0 $candidate 2>/dev/null; then
      xvfb=$candidate
      break 2
    fi
    sleep 0.1
  done
  kill $candidate 2>/dev/null || true
  break
done
if [ -z "$xvfb" ]; then
  echo "with-display.sh: no virtual X display came up (Xvfb on :90 to :140); not running: $*" >&2
  exit 1
fi
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=":${n}"
"$@"
