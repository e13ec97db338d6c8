#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the .deb from the already built tree, checks what it carries, unpacks
# it with dpkg-deb into a temporary root and starts the unpacked program under
# Xvfb from an empty folder: the window must map with no error box beside it
# (the click sound is found next to the program's own install), and File > Exit
# must end it with exit code 0.
# usage: package_test.sh <build folder> <cpack executable>
set -euo pipefail
build=$1
cpack=$2
. "$(dirname "$0")/session.sh"
# Any window of the program but its main window is an error box (it is titled "Pendrel").
stray_window() { fail "a window '$1' came up beside the main window (an error box?): $(cat "$work/app.log")"; }

# The package, built into a folder of its own so that `make package` is left alone.
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
debs=("$work"/pkg/pendrel_*.deb)
[ -f "${debs[0]}" ] || fail "no .deb made: $(cat "$work/cpack.log")"
deb=${debs[0]}

# Dependencies come from the libraries the program links, and the sound server's
# client library, which it loads when the click is first opened.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6svgwidgets6 libgmp10 libpulse0; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

# Debian's own checks of the package: any error or warning fails. Its notes at the info level pass
# (hardening-no-bindnow and hardening-no-fortify-functions: the build takes CMake's flags as they are).
lintian --fail-on error,warning --info "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian reports on $(basename "$deb"): $(cat "$work/lintian.log")"

root=$work/root
dpkg-deb -x "$deb" "$root"
id=org.example.Pendrel
expected=(usr/bin/pendrel usr/share/pendrel/click.wav usr/share/applications/$id.desktop
    usr/share/metainfo/$id.metainfo.xml usr/share/icons/hicolor/scalable/apps/$id.svg
    usr/share/doc/pendrel/copyright usr/share/doc/pendrel/changelog.gz usr/share/man/man1/pendrel.1.gz
    usr/share/man/man1/pendrel-calc.1.gz)
for size in 16 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for f in "${expected[@]}"; do
    [ -s "$root/$f" ] || fail "the package lacks /$f"
done
grep -qx "Exec=pendrel" "$root/usr/share/applications/$id.desktop" || fail "desktop entry does not start pendrel"
grep -qx "Icon=$id" "$root/usr/share/applications/$id.desktop" || fail "desktop entry names another icon"
# The AppStream data and the man page are made with the version CMake sets.
version=${PENDREL_VERSION:?the version, set by CMake}
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the AppStream data's release is not $version"
for page in pendrel pendrel-calc; do
    zgrep -q "\"Pendrel $version\"" "$root/usr/share/man/man1/$page.1.gz" || fail "$page.1 is not of $version"
done

start_display

start_sound

# Started from an empty folder, so nothing is found there by chance.
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
mkdir "$work/empty"
(cd "$work/empty" && exec "$root/usr/bin/pendrel") 2>"$work/app.log" &
app_pid=$!
pids+=($app_pid)

# A missing click sound shows its error box before the main window, so wait for
# whichever of the program's windows comes up first.
title="Pendrel for Windows v${PENDREL_VERSION:?the version, set by CMake}"
window=
for _ in $(seq 300); do
    for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true); do
        name=$(xdotool getwindowname "$w" 2>/dev/null || true)
        [ -z "$name" ] && continue
        [ "$name" = "$title" ] || stray_window "$name"
        window=$w
    done
    [ -n "$window" ] && break
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended early: $(cat "$work/app.log")"
    sleep 0.1
done
[ -n "$window" ] || fail "no window titled '$title' mapped: $(cat "$work/app.log")"
# Nothing else may come up in the moments after.
sleep 0.5
for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true); do
    name=$(xdotool getwindowname "$w" 2>/dev/null || true)
    [ -z "$name" ] || [ "$name" = "$title" ] || stray_window "$name"
done

exit_by_menu "$window" "$app_pid"
echo "package test passed: $(basename "$deb") unpacked and started; Depends: $depends"
