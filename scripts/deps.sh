#!/usr/bin/env bash
# Installs the Debian 12 packages Tessaroven needs to build, run and test:
# only those that are missing. The one package list of the project.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build ccache pkg-config lld
  # tests, benchmarks, fuzzing
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev python3
  # the program
  qt6-base-dev qt6-svg-dev fonts-dejavu-core libgl-dev libmd-dev portaudio19-dev libasound2-dev libjack-jackd2-dev
  libtwolame-dev libmpg123-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libswresample-dev
  libfftw3-dev
  liblilv-dev lv2-dev
  # CD writing and reading
  libburn-dev libcdio-dev libcdio-paranoia-dev
  # cross-checks in tests
  sox espeak-ng sndfile-programs libsndfile1-dev libsamplerate0-dev libsoxr-dev desktop-file-utils ffmpeg
  twolame mpg123
  # MIDI files of another writer
  python3-mido
  # plug-in cross-checks and the peer of their benchmark
  lilv-utils mda-lv2 lv2file swh-lv2 x42-plugins
  cdrdao libcdio-utils cd-paranoia bchunk
  # the order of syncs and renames of a save
  strace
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

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
