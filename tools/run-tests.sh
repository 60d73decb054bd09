#!/usr/bin/env bash
# `make test`: every suite, each reported; fails when any fails.
set -uo pipefail
build=${1:-build}
export MAREVO_BUILD="$PWD/$build"
status=0
suite() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  if ! "$@"; then
    echo "== FAILED: $name ($((SECONDS - start)) s)"
    status=1
  else
    echo "== passed: $name ($((SECONDS - start)) s)"
  fi
}
suite "host layers" node tools/check-layers.mjs
# A build configured without the host tests has none: that fails too.
suite "host (ctest)" ctest --test-dir "$build" --output-on-failure --no-tests=error -j 2
# node runs one file at a time on two cores unless told: every file is a
# process of its own, so one a core.
suite "front end (node --test)" node --test --test-concurrency="$(nproc)" tests/web/
suite "import cycles (web/)" node tools/check-imports.mjs web
suite "build tools (node --test)" node --test tests/tools/
suite "end to end (Chromium)" node tools/run-e2e.mjs
suite "desktop (Xvfb)" env MAREVO_FRESH_DISPLAY=1 tools/with-display.sh node --test --test-concurrency=1 tests/desktop/
[ $status -eq 0 ] && echo "== all suites passed ($SECONDS s)"
exit $status
