#!/usr/bin/env bash
# What the test suite makes in /tmp and must not leave there: the office's
# pipes, the program's run folders, the tests' and scripts' temporary folders,
# LibreOffice's temporary folders and a virtual X server's lock and socket.
#
#   bash scripts/tmp-check.sh list > before.txt      # before the tests
#   bash scripts/tmp-check.sh since before.txt       # after: fails naming what is new
#
# Only this user's entries under those names count, and none that a living
# process still serves (a program the user runs beside the tests): a pipe
# still bound, a run folder whose program still holds its lock.
set -euo pipefail
uid="$(id -u)"

made_by_the_suite() {
  # No X socket folder on a machine that never ran an X server.
  local dirs=(/tmp)
  [ -d /tmp/.X11-unix ] && dirs+=(/tmp/.X11-unix)
  { find "${dirs[@]}" -mindepth 1 -maxdepth 1 -uid "$uid" \( \
      -name "OSL_PIPE_${uid}_*" -o -name 'modbus-tool-*' -o -name 'Modbus Tool-*' -o -name 'mt-*' \
      -o -name 'test[-_]*-??????' -o -name '*_bench-??????' -o -name 'qt_temp-??????' -o -name 'lu*.tmp' \
      -o -name "runtime-$(id -un)" -o -name '.X*-lock' \
      -o -path '/tmp/.X11-unix/X*' \) -print 2>/dev/null || true; } | LC_ALL=C sort
}

in_use() {
  local path="$1"
  if [ -S "$path" ]; then
    awk -v p="$path" '$NF == p { found = 1 } END { exit !found }' /proc/net/unix && return 0
  elif [ -f "$path/alive" ] && command -v flock >/dev/null; then
    flock -n "$path/alive" true 2>/dev/null || return 0
  fi
  return 1
}

case "${1:-}" in
  list)
    made_by_the_suite
    ;;
  since)
    [ -f "${2:-}" ] || { echo "usage: $0 since LIST" >&2; exit 2; }
    left=0
    while IFS= read -r path; do
      grep -qxF -- "$path" "$2" && continue
      in_use "$path" && continue
      echo "left in /tmp by the tests: $path" >&2
      left=1
    done < <(made_by_the_suite)
    exit "$left"
    ;;
  *)
    echo "usage: $0 list | since LIST" >&2
    exit 2
    ;;
esac
