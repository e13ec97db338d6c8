#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages that building, running and testing Pendrel need.
# Only what is missing is installed; sudo is used when not running as root.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-svg-dev libgmp-dev
    # the click talks to the sound server directly
    libpulse-dev
    libgtest-dev libbenchmark-dev
    # the format check (scripts/check-format.sh) that CI runs
    clang-format-14
    # pendrel-calc: its argument parser, and locale sources for its comma-separator tests
    libcli11-dev locales
    fonts-ipafont-gothic
    # a real window, screenshots, window control and a hung test's stacks for the end-to-end tests
    xvfb xauth xdotool imagemagick gdb
    # the windows' stacking order, for the test of a second start raising the first window
    x11-utils
    # a private session bus and accessibility bus, read through pyatspi, for the screen-reader test
    dbus at-spi2-core python3-pyatspi
    # a stand-in real-time broker on a private bus, for the click's real-time request
    python3-gi
    # a private sound server with a null sink for the click tests
    pulseaudio pulseaudio-utils
    # following JACK: its headers (libjack itself is loaded at run time), and a jackd with a dummy
    # backend plus PipeWire's JACK layer for the tests (jackd2's real-time question is answered "no"
    # below, so the install never stops to ask)
    libjack-jackd2-dev jackd2 pipewire-jack
    # the same click tests on the other sound stack of a Debian desktop (pw-record is in pipewire-bin)
    pipewire pipewire-bin pipewire-pulse wireplumber
    # libFuzzer for the fuzz targets (CM-Time texts, the click's WAV reader)
    clang libclang-rt-14-dev
    # the icon's rendered sizes, the desktop entry and AppStream checks, the .deb's dependencies
    librsvg2-bin desktop-file-utils appstream dpkg-dev
    # Debian's checks of the .deb in the package test
    lintian
    # the start-up benchmark watches the X display for the window being mapped
    libxcb1-dev
    # joining a Link session (header-only library on standalone asio), Ableton's own example peers
    # for the tests, and iproute2 for the private network namespaces those tests run in
    ableton-link-dev libasio-dev ableton-link-utils iproute2 util-linux tmux
    # hearing a recording's tempo: its decoding (WAV, AIFF, FLAC, Ogg, Opus, MP3) and the spectra of its
    # onsets
    libsndfile1-dev libfftw3-dev
)
# Debian's npm conflicts with a nodejs that brings its own npm: ask for it only where npm is missing.
if ! command -v npm >/dev/null; then
    packages+=(npm)
fi

# The tempo benchmark (bench/tempo, `make bench` only): its songs played through a General MIDI sound
# font, sox, lame's library and opusenc for the files' formats, and aubio and essentia.js (under node)
# to compare with.
if [ "${1:-}" = "--bench" ]; then
    packages+=(fluidsynth fluid-soundfont-gm sox libsox-fmt-mp3 opus-tools aubio-tools)
    # node's own npm where this machine's node brought one, Debian's otherwise
    command -v node > /dev/null || packages+=(nodejs)
    command -v npm > /dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

# The benchmark's songs written by others (bench/tempo/outside.py) come from packages that it fetches with
# `apt-get download` and never installs: apt's lists must know them.
stale_lists=false
if [ "${1:-}" = "--bench" ]; then
    read -ra songs <<< "$(python3 "$(dirname "$0")/../bench/tempo/outside.py" --packages)"
    known=$(apt-cache show --no-all-versions "${songs[@]}" 2> /dev/null | grep -c '^Package:' || true)
    [ "$known" -eq "${#songs[@]}" ] || stale_lists=true
fi

if [ ${#missing[@]} -eq 0 ] && ! $stale_lists; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo[@]}" debconf-set-selections
"${sudo[@]}" apt-get update
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
