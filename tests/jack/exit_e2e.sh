#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The built program in a real X window, following a JACK master that turns bad at a fresh starting
# point: jackd (synchronous, so a stalled client would stop it) keeps running, Pendrel's ports stay
# listed and no thread of it spins. Then, with the JACK server frozen so that nothing asked of it is
# answered, File > Exit still ends the process within seconds, with exit code 0.
# usage: exit_e2e.sh <pendrel executable> <timebase_master executable>
set -euo pipefail
app=$1
master=$2
. "$(dirname "$0")/../e2e/session.sh"

start_display
start_sound

export JACK_DEFAULT_SERVER=pendrel-test-exit JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -S -t 2000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
pids+=($jackd_pid)
resume_jackd() { kill -CONT "$jackd_pid" 2>/dev/null || true; }
trap 'resume_jackd; cleanup' EXIT
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || fail "jackd did not start: $(cat "$work/jackd.log")"

mkfifo "$work/master.in"
"$master" 97.3 <"$work/master.in" >"$work/master.log" 2>&1 &
pids+=($!)
exec 7>"$work/master.in"
for _ in $(seq 100); do grep -q ready "$work/master.log" && break; sleep 0.1; done
grep -q ready "$work/master.log" || fail "the master did not start: $(cat "$work/master.log")"

unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
(cd "$(dirname "$app")" && exec "$app") 2>"$work/app.log" &
app_pid=$!
pids+=($app_pid)
window=$(timeout 30 xdotool search --sync --onlyvisible --name "^Pendrel for Windows" | head -n1) ||
    fail "no window: $(cat "$work/app.log")"
xdotool windowfocus --sync "$window"

# Sync > Follow JACK Tempo, from the keyboard.
xdotool key --window "$window" alt+s
sleep 0.3
xdotool key Return
for _ in $(seq 100); do [ "$(jack_lsp 2>/dev/null | grep -c '^Pendrel:')" -eq 2 ] && break; sleep 0.1; done
[ "$(jack_lsp 2>/dev/null | grep -c '^Pendrel:')" -eq 2 ] || fail "Pendrel's ports are not listed"

# CPU ticks (utime + stime) the program takes over a second.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat"; }
hz=$(getconf CLK_TCK)
for figure in "bpm inf" "bpm 1e12" "beats_per_bar 1e30" "tick_double nan"; do
    echo "set $figure" >&7
    echo "locate 480000" >&7
    before=$(cpu_ticks)
    sleep 1
    used=$(($(cpu_ticks) - before))
    [ "$used" -lt $((hz / 2)) ] || fail "'$figure': $used of $hz CPU ticks in a second: a thread spins"
    kill -0 "$jackd_pid" 2>/dev/null || fail "'$figure': jackd stopped: $(tail -n 5 "$work/jackd.log")"
    jack_lsp >/dev/null 2>&1 || fail "'$figure': jackd does not answer"
    [ "$(jack_lsp 2>/dev/null | grep -c '^Pendrel:')" -eq 2 ] || fail "'$figure': Pendrel's ports are gone"
    echo "clear" >&7
    echo "'$figure': jackd runs, Pendrel's ports listed, $used of $hz CPU ticks in a second"
done

# Frozen: the server answers nothing while the window lets go of it.
kill -STOP "$jackd_pid"
xdotool key --window "$window" alt+f
sleep 0.3
start=$(date +%s%N)
xdotool key e
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$app_pid" 2>/dev/null && fail "the program is still there 5 s after File > Exit"
took=$((($(date +%s%N) - start) / 1000000))
set +e
wait "$app_pid"
status=$?
set -e
[ "$status" -eq 0 ] || fail "exit code $status: $(cat "$work/app.log")"
resume_jackd
# Resumed, jackd finds the client of a program that is gone, and drops it; the master then leaves as a
# client should, and jackd ends before the rest is taken down.
for _ in $(seq 200); do jack_lsp 2>/dev/null | grep -q '^Pendrel:' || break; sleep 0.1; done
echo quit >&7
exec 7>&-
kill "$jackd_pid"
for _ in $(seq 300); do kill -0 "$jackd_pid" 2>/dev/null || break; sleep 0.1; done
echo "exit test passed: the program ended $took ms after File > Exit with the JACK server frozen"
