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

# A package whose triggers are still to run (another package manager is busy
# with them) is installed all the same.
missing=()
for p in "${PACKAGES[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)"
  case "$status" in
    *" installed" | *" triggers-pending" | *" triggers-awaited") ;;
    *) missing+=("$p") ;;
  esac
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
# Another package manager at work holds dpkg's lock: wait for it rather than
# fail at once.
lock_wait=(-o DPkg::Lock::Timeout="${TESS_APT_LOCK_SECONDS:-900}")
echo "Installing: ${missing[*]}"
echo "(waiting up to ${TESS_APT_LOCK_SECONDS:-900} s for any other package manager to finish first)"
$SUDO apt-get "${lock_wait[@]}" update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
