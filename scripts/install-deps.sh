#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Idempotent and non-interactive; works as root or through sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libzip-dev libzstd-dev
  libsndfile1-dev libsamplerate0-dev libzita-convolver-dev libfftw3-dev
  libaubio-dev
  libjack-jackd2-dev jackd2
  pipewire pipewire-bin pipewire-jack wireplumber dbus-daemon
  libcairo2-dev libx11-dev libxext-dev libfontconfig-dev fonts-liberation2
  lv2-dev liblilv-dev lilv-utils sordi lv2file jalv
  clang libclang-rt-14-dev
  xvfb xauth x11-utils xdotool imagemagick zenity
  lintian
  python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "error: need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
fi
# apt's own output goes to a log that is shown only when something fails.
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks whether to grant real-time priority to the audio group; answer
# it up front (no: the tests run their own server) so nothing waits for a reply.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections
LOG=$(mktemp "${TMPDIR:-/tmp}/tarvex-install-deps.XXXXXX")
# Through env, as sudo drops the exported variable; no terminal to answer from.
if ! { $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
       $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
     >"$LOG" 2>&1 </dev/null; then
  echo "error: installing the packages failed; apt said:" >&2
  cat "$LOG" >&2
  rm -f "$LOG"
  exit 1
fi
rm -f "$LOG"
