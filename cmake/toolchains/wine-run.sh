#!/bin/sh
# Runs a Windows program of the cross build under Wine: wine-run.sh PROGRAM [ARGUMENTS...]
#
# The Wine prefix is VARNO_WINEPREFIX, else the folder "wineprefix" beside the build's
# CMakeCache.txt (found from the program's folder upwards), never the user's own ~/.wine. It is made on first use,
# under a lock so that tests started together make it once. No display is needed: Wine's own
# dialogs (Mono and Gecko installers) are turned off and its debug output is silenced.
set -eu

program=$1
shift

if [ -n "${VARNO_WINEPREFIX:-}" ]; then
  prefix=$VARNO_WINEPREFIX
else
  dir=$(cd "$(dirname "$program")" && pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  [ -f "$dir/CMakeCache.txt" ] || dir=$(cd "$(dirname "$program")" && pwd)
  prefix=$dir/wineprefix
fi

WINEPREFIX=$prefix
WINEDEBUG=${WINEDEBUG:--all}
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
unset DISPLAY WAYLAND_DISPLAY

wine=$(command -v wine || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
if [ ! -x "$wine" ] && [ ! -f "$wine" ]; then
  echo "wine-run.sh: Wine is not installed (scripts/install-deps.sh installs it)" >&2
  exit 127
fi

if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      "$wine" wineboot --init >/dev/null 2>&1 || true
      # The prefix's registry files are written when the server ends.
      wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
      "$wineserver" -w 2>/dev/null || true
    fi
  ) 9>"$prefix.lock"
fi

# Now and then Wine fails to start a program when several start at once: it ends at once with
# an error and the program never prints a line. Such a run is tried once more; a program that
# ran and failed is never run again.
out=$(mktemp)
status_file=$(mktemp)
trap 'rm -f "$out" "$status_file"' EXIT
for attempt in 1 2; do
  : >"$out"
  { "$wine" "$program" "$@" && echo 0 >"$status_file" || echo $? >"$status_file"; } | tee "$out"
  status=$(cat "$status_file")
  [ "$status" -eq 0 ] && exit 0
  [ -s "$out" ] && exit "$status"
  [ "$attempt" -eq 1 ] && echo "wine-run.sh: $program ended with $status before printing anything; trying once more" >&2
done
exit "$status"
