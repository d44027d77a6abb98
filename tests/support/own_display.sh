#!/usr/bin/env bash
# Runs a window test program on an X server of its own, ended with it; exits with its status.
# Input sent to a shared server reaches whichever window has focus, so window tests once took
# turns on one server and the cores sat idle while each waited on its windows; each on its own,
# they run side by side. The server picks a free display itself (-displayfd), so servers started
# together never race for a number as xvfb-run -a does.
# Usage: tests/support/own_display.sh <program> [arguments...]
set -uo pipefail
[ $# -gt 0 ] || { echo "own_display: no program given" >&2; exit 2; }
folder=$(mktemp -d "${TMPDIR:-/tmp}/kolvane-display.XXXXXX") || exit 2
number_file=$folder/number
server=""
end_server() {
  if [ -n "$server" ]; then
    kill -TERM "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$folder"
}
# ctest ends a program past its time limit with a signal: the server goes with it.
trap 'end_server; exit 143' TERM
trap 'end_server; exit 130' INT
# Only the holder of the cookie gets in, as under xvfb-run: other users share the machine. The
# server takes every cookie of its file whatever display it names; the program's entry names the
# display once the server has chosen it.
authority=$folder/Xauthority
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
if ! xauth -q -f "$authority" add :0 MIT-MAGIC-COOKIE-1 "$cookie" 2>/dev/null; then
  echo "own_display: xauth could not write $authority" >&2
  end_server
  exit 2
fi
# The screen the test command's shared server had, which the window tests are written for.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -auth "$authority" 3>"$number_file" \
  2>/dev/null </dev/null &
server=$!
number=""
# A loaded machine can take seconds to start a server; a server that died says so at once.
for _ in $(seq 300); do
  number=$(head -n 1 "$number_file" 2>/dev/null)
  [ -n "$number" ] && [ "$(wc -l <"$number_file")" -ge 1 ] && break
  number=""
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$number" ]; then
  echo "own_display: Xvfb named no display" >&2
  end_server
  exit 2
fi
if ! xauth -q -f "$authority" add ":$number" MIT-MAGIC-COOKIE-1 "$cookie" 2>/dev/null; then
  echo "own_display: xauth could not name display :$number" >&2
  end_server
  exit 2
fi
export DISPLAY=":$number" XAUTHORITY="$authority"
unset WAYLAND_DISPLAY
"$@" &
program=$!
trap 'kill -TERM "$program" 2>/dev/null; wait "$program"; end_server; exit 143' TERM
trap 'kill -INT "$program" 2>/dev/null; wait "$program"; end_server; exit 130' INT
wait "$program"
status=$?
end_server
exit "$status"
