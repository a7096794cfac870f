#!/usr/bin/env bash
# Installs what is missing, builds the release configuration, installs the plug-in
# into ~/.vst and renders a demo guitar DI through it.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

BUILD_DIR=${TARVEX_BUILD_DIR:-build/release}
JOBS=${JOBS:-$(nproc)}
VST_DIR=${TARVEX_VST_DIR:-$HOME/.vst}
LV2_DIR=${TARVEX_LV2_DIR:-$HOME/.lv2}
DEMO_DIR=demo-output

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DTARVEX_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

echo
echo "Built (release, portable x86-64) in $BUILD_DIR:"
find "$BUILD_DIR" -maxdepth 3 -type f \( -name '*.a' -o -name '*.so' -o -perm -u+x \) \
  -not -path '*/CMakeFiles/*' -newer CMakeLists.txt 2>/dev/null | sort | sed 's/^/  /'

PLUGIN="$BUILD_DIR/Tarvex.so"
RENDER="$BUILD_DIR/tools/tarvex-render"
MAKE_DI="$BUILD_DIR/tools/tarvex-make-di"
for f in "$PLUGIN" "$RENDER" "$MAKE_DI"; do
  if [ ! -e "$f" ]; then
    echo "error: $f was not built (tarvex-render and tarvex-make-di need libsndfile)" >&2
    exit 1
  fi
done

# Hosts on Linux scan ~/.vst; the copy there is what the demo renders with, so the
# demo also shows that the plug-in loads away from the build tree.
mkdir -p "$VST_DIR"
install -m 0755 "$PLUGIN" "$VST_DIR/Tarvex.so"
echo
echo "Installed the plug-in: $VST_DIR/Tarvex.so"

# The LV2 bundle goes to ~/.lv2 as one folder, which is how LV2 hosts find it.
BUNDLE="$BUILD_DIR/Tarvex.lv2"
if [ ! -e "$BUNDLE/manifest.ttl" ]; then
  echo "error: $BUNDLE was not built (the LV2 bundle needs lv2-dev)" >&2
  exit 1
fi
mkdir -p "$LV2_DIR/Tarvex.lv2"
install -m 0644 "$BUNDLE"/*.ttl "$LV2_DIR/Tarvex.lv2/"
install -m 0755 "$BUNDLE"/*.so "$LV2_DIR/Tarvex.lv2/"
echo "Installed the LV2 bundle: $LV2_DIR/Tarvex.lv2"

mkdir -p "$DEMO_DIR"
DI="$DEMO_DIR/demo-di.wav"
DEFAULT="$DEMO_DIR/tarvex-default.wav"
DEFAULT_LV2="$DEMO_DIR/tarvex-default-lv2.wav"
HIGH_GAIN="$DEMO_DIR/tarvex-high-gain.wav"

echo
"$MAKE_DI" "$DI"
"$RENDER" "$DI" "$DEFAULT" --plugin "$VST_DIR/Tarvex.so"
# A saturated lead: gain near the top, mids pushed a little, treble up for bite.
"$RENDER" "$DI" "$HIGH_GAIN" --plugin "$VST_DIR/Tarvex.so" \
  --set Gain=9 --set Bass=6 --set "Lo Mids=4" --set "Hi Mids=6" --set Treble=7 --set Volume=6
# The same DI through the installed LV2 bundle, with Debian's command-line LV2
# host: a second check that the bundle loads away from the build tree. The DI
# is mono: its one channel feeds both inputs, as the VST host does.
LV2_PATH="$LV2_DIR" lv2file -i "$DI" -o "$DEFAULT_LV2" -c 1:in_l -c 1:in_r urn:corvanerudu:tarvex >/dev/null
echo "$DEFAULT_LV2: rendered through $LV2_DIR/Tarvex.lv2 with lv2file"

echo
echo "Demo files in $(pwd)/$DEMO_DIR:"
printf '  %-34s %s\n' \
  "$DI" "the dry guitar DI (mono, 24-bit, 48 kHz)" \
  "$DEFAULT" "through Tarvex at its default settings" \
  "$DEFAULT_LV2" "the same through the LV2 bundle (lv2file)" \
  "$HIGH_GAIN" "through Tarvex with Gain 9, Bass 6, Lo Mids 4, Hi Mids 6, Treble 7, Volume 6"
