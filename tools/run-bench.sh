#!/usr/bin/env bash
# `make bench`: the host benchmarks and the bridge round trips.
set -euo pipefail
build=${1:-build}
export MAREVO_BUILD="$PWD/$build"
"$build/marevo_bench"
tools/with-display.sh node bench/invoke-roundtrip.mjs
