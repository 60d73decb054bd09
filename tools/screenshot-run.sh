#!/usr/bin/env bash
# Starts the program on $DISPLAY, waits until its tank has drawn its full
# picture, lets it run MAREVO_RUN_SECONDS more (default 3), then saves a
# screenshot of each of its windows and of the whole screen under
# <build>/screenshots.
set -euo pipefail
build=${1:-build}
out="$(mkdir -p "$build/screenshots" && cd "$build/screenshots" && pwd)"
rm -f "$out/screen.png" "$out"/window-*.png
# The page console goes to the log, where the wait reads the tank's signal.
log="$out/marevo.log"
MAREVO_WEBVIEW_CONSOLE=1 "$build/marevo" >"$log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
echo "Waiting for the tank's full picture (software rendering takes a while)…"
drawn=0
node tools/wait-for-tank.mjs $pid "$log" && drawn=1
if ! kill -0 $pid 2>/dev/null; then
  wait $pid || true
  echo "marevo ended early" >&2
  exit 1
fi
[ $drawn = 1 ] && sleep "${MAREVO_RUN_SECONDS:-3}"
import -window root "$out/screen.png"
for id in $(xdotool search --onlyvisible --pid $pid 2>/dev/null || true); do
  name=$(xdotool getwindowname "$id" || true)
  name=${name//[^A-Za-z0-9._-]/_}
  import -window "$id" "$out/window-${name}-${id}.png" || true
done
echo "Screenshots saved:"
ls -1 "$out/screen.png" "$out"/window-*.png 2>/dev/null | sed 's/^/  /'
[ $drawn = 1 ] || { echo "The tank did not draw: the screenshots show what was there instead." >&2; exit 1; }
