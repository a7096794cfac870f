#!/usr/bin/env bash
# Redraws the pictures of the editor window at default settings, at 100 % and
# at 200 %, that the window test compares with pixel for pixel (and the README
# shows), and those of tarvex's own window with the rig's strip. Run it on purpose,
# after a change to the window's look, and look at the picture before committing.
#   scripts/update-golden.sh [build-dir]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake -S . -B "$build" >/dev/null
nice -n 10 cmake --build "$build" -j2 --target tarvex-window-png
mkdir -p tests/product/golden
"$build/tools/tarvex-window-png" tests/product/golden/TarvexWindow.png
"$build/tools/tarvex-window-png" tests/product/golden/TarvexWindow@2x.png --scale 2
echo "tests/product/golden/TarvexWindow.png and TarvexWindow@2x.png redrawn"
# tarvex is built only where libjack is.
if nice -n 10 cmake --build "$build" -j2 --target tarvex-standalone-window-png 2>/dev/null; then
  mkdir -p tests/standalone/golden
  "$build/standalone/tarvex-standalone-window-png" tests/standalone/golden/TarvexStandaloneWindow.png
  "$build/standalone/tarvex-standalone-window-png" tests/standalone/golden/TarvexStandaloneWindow@2x.png --scale 2
  echo "tests/standalone/golden/TarvexStandaloneWindow.png and TarvexStandaloneWindow@2x.png redrawn"
fi
