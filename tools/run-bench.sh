#!/usr/bin/env bash
# `make bench`: the host benchmarks, the bridge round trips, the fish school
# and the tank's frame cost.
set -euo pipefail
build=${1:-build}
export MAREVO_BUILD="$PWD/$build"
"$build/marevo_bench"
tools/with-display.sh node bench/invoke-roundtrip.mjs
node bench/fish-school.mjs
node bench/aquarium-frame.mjs
