#!/usr/bin/env bash
# The window tests' launcher: the program gets a live X server that no other run shares, the
# program's status comes back as it was, and the server ends with the program.
# Usage: own_display_test.sh <path to own_display.sh>
set -uo pipefail
launcher=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kolvane-own-display-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The display a program saw, and whether its server's socket was there while it ran. The
# program holds on for a moment, so that runs started together overlap.
probe='echo "$DISPLAY" >"$1"; [ -S "/tmp/.X11-unix/X${DISPLAY#:}" ] && echo live >>"$1"; sleep 1'
outer=${DISPLAY:-}
"$launcher" bash -c "$probe" _ "$scratch/one" &
first=$!
"$launcher" bash -c "$probe" _ "$scratch/two" &
second=$!
wait "$first" || fail "the first program's run failed"
wait "$second" || fail "the second program's run failed"
one=$(sed -n 1p "$scratch/one" 2>/dev/null)
two=$(sed -n 1p "$scratch/two" 2>/dev/null)
[ -n "$one" ] || fail "the program saw no display"
[ "$(sed -n 2p "$scratch/one" 2>/dev/null)" = live ] || fail "no server listened on $one"
[ "$(sed -n 2p "$scratch/two" 2>/dev/null)" = live ] || fail "no server listened on $two"
[ "$one" != "$two" ] || fail "two runs at once shared display $one"
[ -z "$outer" ] || [ "$one" != "$outer" ] || fail "the program was given the caller's display"
# Each server has ended with its program.
for display in "$one" "$two"; do
  [ -n "$display" ] || continue
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] || break
    sleep 0.1
  done
  [ ! -e "/tmp/.X11-unix/X${display#:}" ] || fail "the server of $display outlived its program"
done

# Only a client holding the program's cookie gets in: the answer to a connection set-up without
# one (first byte 0: refused) and with the cookie from the program's authority file (1: taken).
setup='import os, socket, struct, subprocess, sys
number = os.environ["DISPLAY"].lstrip(":")
def answer(name, data):
    s = socket.socket(socket.AF_UNIX)
    s.connect("/tmp/.X11-unix/X" + number)
    pad = lambda b: b + bytes(-len(b) % 4)
    s.sendall(b"l\0" + struct.pack("<HHHH", 11, 0, len(name), len(data)) + b"\0\0" + pad(name) + pad(data))
    return s.recv(1)[:1]
listed = subprocess.run(["xauth", "-f", os.environ["XAUTHORITY"], "list", os.environ["DISPLAY"]],
                        capture_output=True, text=True).stdout.split()
cookie = bytes.fromhex(listed[2]) if len(listed) >= 3 else b""
print(answer(b"", b"") == b"\0", answer(b"MIT-MAGIC-COOKIE-1", cookie) == b"\1")'
got=$("$launcher" python3 -c "$setup")
[ "$got" = "True True" ] || fail "without the cookie refused, with it taken: expected True True, got $got"

# The program's own status, failures included.
for want in 0 1 7; do
  "$launcher" bash -c "exit $want"
  got=$?
  [ "$got" = "$want" ] || fail "a program ending with $want came back as $got"
done
"$launcher" bash -c 'kill -KILL $$'
got=$?
[ "$got" = 137 ] || fail "a program killed by SIGKILL came back as $got"

# No program, no server.
"$launcher" 2>/dev/null
got=$?
[ "$got" = 2 ] || fail "a run without a program came back as $got"

[ "$failures" -eq 0 ] && echo "own_display: all checks passed"
exit $((failures > 0))
