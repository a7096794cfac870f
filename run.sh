#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and runs the main job.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

BUILD_DIR=${TARVEX_BUILD_DIR:-build/release}
JOBS=${JOBS:-$(nproc)}

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DTARVEX_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

echo
echo "Built (release, portable x86-64) in $BUILD_DIR:"
find "$BUILD_DIR" -maxdepth 3 -type f \( -name '*.a' -o -name '*.so' -o -perm -u+x \) \
  -not -path '*/CMakeFiles/*' -newer CMakeLists.txt 2>/dev/null | sort | sed 's/^/  /'
echo "The plug-in itself and the demo render are not part of the tree yet."
