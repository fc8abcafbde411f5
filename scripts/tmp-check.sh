#!/usr/bin/env bash
# What the test suite makes in /tmp and must not leave there: the office's
# pipes, the program's run folders, the tests' and scripts' temporary folders,
# LibreOffice's temporary folders and a virtual X server's lock and socket.
#
#   bash scripts/tmp-check.sh list > before.txt      # before the tests
#   bash scripts/tmp-check.sh since before.txt       # after: fails naming what is new
#
# Only this user's entries under those names count, and none that a living
# process still serves (a program the user runs beside the tests, another
# run of the tests): a pipe still bound in a network namespace of one of the
# user's processes, a run folder whose program still holds its lock, a
# scratch database folder whose server still runs.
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

# Each process of this user with the target of its link LINK (ns/net, exe):
# "/proc/PID<TAB>target", from one look (a fork for each would take long on
# a busy machine). An unreadable link gives an empty target.
links_of_the_user() {
  find /proc/[0-9]*/"$1" -maxdepth 0 -uid "$uid" -printf '%p\t%l\n' 2>/dev/null | sed "s|/$1\t|\t|" || true
}

# The paths unix sockets are bound to, in this namespace and in each network
# namespace a process of this user is in (a process's net/unix lists its own
# namespace's only): the rule by which the program tells its office's pipes.
bound_sockets() {
  {
    cat /proc/net/unix 2>/dev/null || true
    # One that cannot be told apart is read too.
    links_of_the_user ns/net | awk -F '\t' '$2 == "" || !seen[$2]++ { print $1 "/net/unix" }' \
      | xargs -r cat 2>/dev/null || true
  } | awk '{ i = index($0, " /"); if (i) print substr($0, i + 1) }' | LC_ALL=C sort -u
}

bound=""
bound_read=0
socket_bound() {
  if [ "$bound_read" -eq 0 ]; then
    bound="$(bound_sockets)"
    bound_read=1
  fi
  grep -qxF -- "$1" <<<"$bound"
}

# Whether a process of this user runs a MariaDB server (mariadbd by its
# executable) whose data folder (--datadir) lies in the folder, by real path.
db_server_runs() {
  local real p exe arg data
  real="$(realpath -e -- "$1" 2>/dev/null)" || return 1
  while IFS=$'\t' read -r p exe; do
    exe="${exe% (deleted)}"   # the package was upgraded under it
    case "${exe##*/}" in mariadbd | mysqld) ;; *) continue ;; esac
    while IFS= read -r -d '' arg; do
      case "$arg" in --datadir=*) data="${arg#--datadir=}" ;; *) continue ;; esac
      # A relative one is the server's own working folder's.
      case "$data" in /*) ;; *) data="$(readlink "$p/cwd" 2>/dev/null)/$data" ;; esac
      data="$(realpath -m -- "$data" 2>/dev/null)" || continue
      case "$data/" in "$real"/*) return 0 ;; esac
    done 2>/dev/null <"$p/cmdline" || true
  done < <(links_of_the_user exe)
  return 1
}

in_use() {
  local path="$1"
  if [ -S "$path" ]; then
    socket_bound "$path" && return 0
  elif [ -d "$path" ] && [[ "${path##*/}" == mt-db.* ]]; then
    db_server_runs "$path" && return 0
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
