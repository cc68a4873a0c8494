#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Brindlex
# needs. Idempotent: runs apt-get only when something is missing.
#   install-deps.sh          installs what is missing
#   install-deps.sh --list   prints the packages, one a line, and installs nothing
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config ccache
    # JUCE 7.0.5 and the system libraries it links
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
    libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libflac-dev libvorbis-dev libogg-dev zlib1g-dev libpng-dev libjpeg-dev
    libcurl4-gnutls-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils fonts-dejavu-core
    # the click-through tests drive the real window under a window manager
    openbox xdotool libxtst-dev
    libsndfile1-dev sndfile-programs flac
    # the export benchmark compares its rendering with sox
    sox
    # SFZ import is checked against SFZ files polyphone makes from a General MIDI SoundFont
    polyphone timgm6mb-soundfont
    # SoundFont 2 banks are checked by rendering them with fluidsynth; FluidR3 is a second real bank
    fluidsynth fluid-soundfont-gm
    # the sanitizer and libFuzzer builds (scripts/fuzz-*.sh) use clang and its runtime libraries
    clang libclang-rt-14-dev
    # session archives are checked with unzip -t and their JSON with jq; zip is the benchmark baseline
    unzip zip jq
    # exported and stored XML is checked with xmllint
    libxml2-utils
    # .elmulti files are read with Python's tomllib, archives' UTF-8 names with its zipfile
    python3
    # the tests' shell lines and the base tools they run (on every Debian, listed
    # so that tests/outside-programs.txt names only packages from here)
    bash coreutils dash grep gzip
    # a real audio path without a sound card: a private PulseAudio server with a
    # null sink behind ALSA's default (the pulse plug-in), recorded with parecord;
    # with them ALSA's default is the sound server, as on every desktop
    pulseaudio pulseaudio-utils libasound2-plugins
)

if [ "${1:-}" = --list ]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "Installing ${missing[*]} needs root: run this as root, or install sudo first (apt-get install sudo, as root)." >&2
        exit 1
    fi
    sudo="sudo"
fi

echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
