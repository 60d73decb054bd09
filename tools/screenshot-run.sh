#!/usr/bin/env bash
# Starts the program on $DISPLAY, waits for its windows to draw, saves a
# screenshot of each and of the whole screen under <build>/screenshots.
set -euo pipefail
build=${1:-build}
out="$build/screenshots"
mkdir -p "$out"
"$build/marevo" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
sleep "${MAREVO_RUN_SECONDS:-6}"
if ! kill -0 $pid 2>/dev/null; then
  wait $pid || true
  echo "marevo ended early" >&2
  exit 1
fi
import -window root "$out/screen.png"
for id in $(xdotool search --onlyvisible --pid $pid 2>/dev/null || true); do
  name=$(xdotool getwindowname "$id" | tr -c 'A-Za-z0-9._-' '_')
  import -window "$id" "$out/window-${name}-${id}.png" || true
done
echo "Screenshots saved in $out:"
ls -1 "$out" | sed 's/^/  /'
