#!/usr/bin/env bash
# `make bench`: the host benchmarks, the bridge round trips, the browser
# shell under load and its memory after large calls, the fish school,
# the decor scene, the tank's frame cost, the drawn fish's strokes, ink
# analysis and ink effects, the drawing board's stroke commit, fill and
# save, the 3D ink bottles' thumbnails and cabinet, the whole program's CPU
# with the tank visible and covered, its peak memory with each kind of
# desktop picture behind the attached tank, the studio page's time to
# ready with the scripts it fetches by then and its CPU shown and hidden,
# a redraw of the raid tab with long lists, a quiet drawing-sync cycle with
# 40 works, and the program's start-up beside a bare web-view window.
set -euo pipefail
build=${1:-build}
export MAREVO_BUILD="$PWD/$build"
# The host benchmarks include X11 ones: on a display of their own.
tools/with-display.sh "$build/marevo_bench"
tools/with-display.sh node bench/invoke-roundtrip.mjs
# 50 clients, a connection per call, beside a trivial loopback server.
node bench/browser-shell-load.mjs
node bench/fish-school.mjs
# One cat-glass bout start, the school's garbage collected before each.
node --expose-gc bench/cat-glass.mjs
node bench/decor-scene.mjs
node bench/aquarium-frame.mjs
node bench/drawn-fish.mjs
node bench/draw-board.mjs
node bench/ink-bottles.mjs
# Each on a display of its own, with a window manager.
node bench/render-budget-cpu.mjs
node bench/backdrop-memory.mjs
# Headless Chromium, then the gtk program on a display of its own with a
# window manager.
node bench/studio-page.mjs
node bench/raid-panel.mjs
node bench/cloud-sync.mjs
# A display of its own without a window manager, like the desktop tests.
MAREVO_FRESH_DISPLAY=1 tools/with-display.sh node bench/startup.mjs
