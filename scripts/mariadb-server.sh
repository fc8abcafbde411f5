#!/usr/bin/env bash
# A private MariaDB server in a folder of its own: the functions that
# scripts/with-db.sh (scratch server of the tests) and scripts/run.sh (the
# user's local production database) share. Source it for the functions, or
# run it to stop or start again a server that one of them set up:
#
#   bash scripts/mariadb-server.sh stop  STATE_DIR
#   bash scripts/mariadb-server.sh start STATE_DIR
#
# STATE_DIR holds data/ (the data folder), mysqld.pid, port, socket (the path
# of the running server's socket), error.log and server.out.

MT_DB_SCRIPT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")"

# The server's programs lie in /usr/sbin and /usr/bin, and an ordinary login's
# PATH has no /usr/sbin: they are looked for there whatever the caller's PATH.
# Prints the program's path, or says which Debian package brings it.
mt_program() {
  local name="$1" d
  for d in /usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin; do
    if [ -f "$d/$name" ]; then
      if [ -x "$d/$name" ]; then echo "$d/$name"; return 0; fi
      echo "$name ($d/$name) cannot be run here: $(mt_package_hint "$name" "$d/$name")" >&2
      return 1
    fi
  done
  if d="$(type -P "$name")"; then echo "$d"; return 0; fi
  echo "$name was not found: $(mt_package_hint "$name")" >&2
  return 1
}

# Which Debian package brings the program NAME (at PATH) and how it is put right.
mt_package_hint() {
  local package=mariadb-client owner
  case "$1" in mariadbd|mariadb-install-db) package=mariadb-server ;; esac
  if [ -n "${2:-}" ] && owner="$(dpkg -S "$2" 2>/dev/null)"; then
    owner="${owner%%:*}"
    echo "it comes with the Debian package $owner; an administrator puts it right with sudo apt-get install --reinstall $owner."
    return 0
  fi
  echo "it comes with the Debian package $package (sudo apt-get install $package)."
}

# Whether the four programs the scripts run are there and run here: each
# runs once (a file on a noexec mount passes root's -x test). Names each one
# that does not, with its package.
mt_db_programs() {
  local name path rc ok=0 arg
  for name in mariadbd mariadb-install-db mariadb mariadb-admin; do
    path="$(mt_program "$name")" || { ok=1; continue; }
    arg=--version
    # It has no --version (it would set up the system's data folder).
    [ "$name" != mariadb-install-db ] || arg=--help
    rc=0
    "$path" "$arg" >/dev/null 2>&1 </dev/null || rc=$?
    if [ "$rc" -ge 126 ]; then
      echo "$name ($path) cannot be run here: $(mt_package_hint "$name" "$path")" >&2
      ok=1
    fi
  done
  return "$ok"
}

# A port on 127.0.0.1 on which nothing answers; the first argument, when
# given and free, is preferred.
mt_free_port() {
  local p
  if [ -n "${1:-}" ] && ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then echo "$1"; return 0; fi
  for _ in $(seq 1 200); do
    p=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return 0; fi
  done
  return 1
}

mt_random_secret() {
  head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9'
}

# mariadbd refuses to run as root unless told to. The installer is told with
# "-u" (passed on to its server): given --user, it would hand the data
# folder's path unquoted to chown, and a path with a blank would fail.
mt_as_user() {
  if [ "$(id -u)" -eq 0 ]; then echo "${1:---user=}root"; fi
}

# The socket account is the login's name, which $USER need not hold (cron,
# su, some remote shells).
mt_login() {
  id -un 2>/dev/null || { echo "The user id $(id -u) has no name; MariaDB knows its administrator by name." >&2; return 1; }
}

# Whether STATE_DIR/data is whole: the set-up writes mysql_upgrade_info last
# (a folder that a cut-off set-up of an earlier version left has none).
mt_db_made() {
  [ -f "$1/data/mysql_upgrade_info" ]
}

# The set-up marks what it makes as it begins: STATE_DIR itself when it made
# the folder, and each data folder it fills. Only what bears the mark is ever
# removed.
MT_DB_MARK=made-by-modbus-tool
mt_db_ours() {
  [ -f "$1/$MT_DB_MARK" ] || [ -f "$(dirname "$1")/$MT_DB_MARK" ]
}

# Whether STATE_DIR holds something that no set-up made: it is not there,
# empty, made by a set-up (marked), or holds a data folder a set-up filled.
mt_db_holds_foreign() {
  local dir="$1"
  [ -e "$dir" ] || return 1
  [ -d "$dir" ] || return 0
  [ ! -f "$dir/$MT_DB_MARK" ] || return 1
  [ ! -f "$dir/data/$MT_DB_MARK" ] || return 1
  [ ! -f "$dir/data.new/$MT_DB_MARK" ] || return 1
  [ -n "$(ls -A -- "$dir" 2>/dev/null)" ] || [ ! -r "$dir" ]
}

# Removes what the set-up of STATE_DIR made: the whole folder when it made
# it, else the data folders it filled.
mt_db_undo() {
  local dir="$1"
  if [ -f "$dir/$MT_DB_MARK" ]; then
    rm -rf "$dir"
    return 0
  fi
  [ ! -f "$dir/data/$MT_DB_MARK" ] || rm -rf "$dir/data"
  [ ! -f "$dir/data.new/$MT_DB_MARK" ] || rm -rf "$dir/data.new"
}

# Creates the data folder STATE_DIR/data with a root account that only the
# local socket reaches. The set-up fills a folder beside it, which becomes
# data/ only once it is whole; what a set-up that was cut off left behind is
# removed first. A data folder that the set-up did not make is refused.
mt_db_install() {
  local dir="$1" installer login d
  mt_db_programs || { echo "MariaDB could not be set up: its programs must be there first (nothing was made)." >&2; return 1; }
  installer="$(mt_program mariadb-install-db)" || return 1
  login="$(mt_login)" || return 1
  # What is refused is left as it was found, its mode included.
  for d in data.new data; do
    [ -e "$dir/$d" ] || continue
    [ "$d" = data ] && mt_db_made "$dir" && continue
    if ! mt_db_ours "$dir/$d"; then
      echo "MariaDB was not set up: $dir/$d is not a data folder that this set-up made; it is left as it is." >&2
      echo "Move it away, or choose another folder (MT_LOCAL_DB_DIR)." >&2
      return 1
    fi
  done
  # Only its owner reaches the data and the socket.
  if [ ! -e "$dir" ]; then
    (umask 077 && mkdir -p "$dir") && : >"$dir/$MT_DB_MARK"
  fi
  chmod 700 "$dir"
  for d in data.new data; do
    [ -e "$dir/$d" ] || continue
    [ "$d" = data ] && mt_db_made "$dir" && continue
    rm -rf "${dir:?}/$d"
  done
  if mt_db_ours "$dir/tmp"; then rm -rf "$dir/tmp"; fi
  (umask 077 && mkdir -p "$dir/tmp" && mkdir "$dir/data.new") && : >"$dir/data.new/$MT_DB_MARK"
  # The set-up's temporary tables stay in the folder of its own: a server that
  # starts with the shared /tmp removes every temporary table it finds there,
  # those of another set-up that runs at the same time included.
  # shellcheck disable=SC2046
  TMPDIR="$dir/tmp" "$installer" --no-defaults --datadir="$dir/data.new" $(mt_as_user -u) \
    --auth-root-authentication-method=socket --auth-root-socket-user="$login" --skip-test-db \
    >"$dir/install.log" 2>&1 </dev/null \
    || { cat "$dir/install.log" >&2; rm -rf "$dir/data.new"; return 1; }
  chmod 700 "$dir/data.new"
  mv -T "$dir/data.new" "$dir/data"
}

# The socket of the server of STATE_DIR while it runs.
mt_socket() {
  cat "$1/socket" 2>/dev/null
}

# Removes the socket's folder of a server of STATE_DIR that runs no more;
# SOCKET is its socket when STATE_DIR no longer says (the folder was removed).
mt_forget_socket() {
  local sock
  sock="$(mt_socket "$1")" || sock="${2:-}"
  [ -n "$sock" ] || return 0
  rm -f "$1/socket"
  case "$sock" in
    */modbus-tool-db.*/mysqld.sock) ;;
    *) return 0 ;;
  esac
  if [ -O "${sock%/*}" ]; then
    rm -f "$sock"
    rmdir "${sock%/*}" 2>/dev/null || true
  fi
}

# A new folder for a server's socket that only its user reaches, on a short
# path: a socket's path holds at most 107 bytes, and a home folder's path may
# be longer by itself.
mt_socket_dir() {
  local base=/tmp run="${XDG_RUNTIME_DIR:-}"
  if [ -n "$run" ] && [ "${#run}" -le 64 ] && [ -d "$run" ] && [ -O "$run" ] && [ -w "$run" ]; then
    base="$run"
  fi
  mktemp -d "$base/modbus-tool-db.XXXXXXXX"
}

mt_db_ping() {
  local admin sock login
  sock="$(mt_socket "$1")" && [ -n "$sock" ] || return 1
  admin="$(mt_program mariadb-admin 2>/dev/null)" || return 1
  login="$(mt_login 2>/dev/null)" || return 1
  # A server that is stopped (SIGSTOP) or stuck takes the connection but never answers.
  "$admin" --no-defaults --socket="$sock" -u"$login" --connect-timeout=2 ping >/dev/null 2>&1
}

# Whether process PID runs; one that ended and waits to be reaped (a server
# whose starter is gone waits for init) does not.
mt_running() {
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  stat="${stat##*) }"
  [ "${stat:0:1}" != Z ]
}

# The start time of a process, in clock ticks since boot: with its id it
# names the process even once the id is given to another. Nothing for one
# that ended and waits to be reaped.
mt_started_at() {
  local stat fields
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  read -r -a fields <<<"${stat##*) }"
  [ "${fields[0]}" != Z ] || return 1
  echo "${fields[19]}"
}

# Keeps the entries ("pid start") of processes that still run in the users
# file USERS, without those of the process ids that follow; their number.
# The caller holds the lock.
mt_live_users() {
  local users="$1" pid start n=0 keep=""
  shift
  if [ -f "$users" ]; then
    while read -r pid start; do
      [ -n "$pid" ] || continue
      case " $* " in *" $pid "*) continue ;; esac
      if [ "$(mt_started_at "$pid" || true)" = "$start" ]; then
        keep+="$pid $start"$'\n'
        n=$((n + 1))
      fi
    done <"$users"
  fi
  printf '%s' "$keep" >"$users"
  echo "$n"
}

# Whether process PID is the server of STATE_DIR: a process of this user
# that runs mariadbd with STATE_DIR/data as its data folder, however either
# is spelt (a "//", a "/./", a symlink on the way), or by its very path when
# the folder was removed under it. A pid file alone proves nothing: after a
# crash or a reboot its number may name any process.
mt_db_is_server() {
  local dir="$1" pid="$2" exe arg datadir=""
  local -a args
  case "$pid" in "" | *[!0-9]*) return 1 ;; esac
  [ -O "/proc/$pid" ] && mt_running "$pid" || return 1
  exe="$(readlink "/proc/$pid/exe" 2>/dev/null)" || return 1
  exe="${exe% (deleted)}"   # the package was upgraded under it
  case "${exe##*/}" in mariadbd | mysqld) ;; *) return 1 ;; esac
  { mapfile -d "" args <"/proc/$pid/cmdline"; } 2>/dev/null || return 1
  for arg in "${args[@]}"; do
    case "$arg" in --datadir=*) datadir="${arg#--datadir=}" ;; esac
  done
  [ -n "$datadir" ] || return 1
  [ "${datadir:0:1}" = / ] || datadir="/proc/$pid/cwd/$datadir"
  [ "$datadir" = "$dir/data" ] || [ "$datadir" -ef "$dir/data" ]
}

# The process id of the server that runs on STATE_DIR: the one its pid file
# names when that is proven, else one found among the user's processes.
mt_db_server_pid() {
  local dir="$1" pid p comm
  pid="$(cat "$dir/mysqld.pid" 2>/dev/null || true)"
  if mt_db_is_server "$dir" "$pid"; then echo "$pid"; return 0; fi
  for p in /proc/[0-9]*; do
    [ -O "$p" ] || continue
    read -r comm <"$p/comm" 2>/dev/null || continue
    case "$comm" in mariadbd | mysqld) ;; *) continue ;; esac
    if mt_db_is_server "$dir" "${p#/proc/}"; then echo "${p#/proc/}"; return 0; fi
  done
  return 1
}

# The value of the option --NAME= of the running server PID.
mt_server_option() {
  tr '\0' '\n' <"/proc/$1/cmdline" 2>/dev/null | sed -n "s/^--$2=//p" | head -n 1
}

# The TCP port of the running server PID.
mt_server_port() {
  mt_server_option "$1" port
}

# The command that stops the server of STATE_DIR, quoted to be pasted as it is.
mt_stop_command() {
  printf 'bash %q stop %q' "$MT_DB_SCRIPT" "$1"
}

# Ends the server PID: a stopped one (SIGSTOP) acts on SIGTERM only once it
# runs again. Waits up to a minute, counted in time whatever the load, for
# STILL (a command and its arguments) to fail, then kills it.
mt_end_server() {
  local pid="$1" until
  shift
  kill -TERM "$pid" 2>/dev/null || true
  kill -CONT "$pid" 2>/dev/null || true
  until=$((SECONDS + 60))
  while "$@" && [ "$SECONDS" -lt "$until" ]; do
    sleep 0.1
  done
  if "$@"; then
    kill -KILL "$pid" 2>/dev/null || true
    until=$((SECONDS + 10))
    while "$@" && [ "$SECONDS" -lt "$until" ]; do sleep 0.1; done
  fi
}

# Waits about 10 s for the running server PID of STATE_DIR to answer, on its
# socket or, when that is gone (its folder in $XDG_RUNTIME_DIR goes with the
# user's last login), on its port; prints the port. Otherwise says what runs.
mt_db_answers() {
  local dir="$1" pid="$2" port admin login
  port="$(mt_server_port "$pid")"
  admin="$(mt_program mariadb-admin)" || return 1
  login="$(mt_login)" || return 1
  local until=$((SECONDS + 10))
  while [ "$SECONDS" -lt "$until" ]; do
    if mt_db_ping "$dir" || { [ -n "$port" ] && "$admin" --no-defaults --protocol=TCP -h127.0.0.1 -P"$port" \
      -u"$login" --connect-timeout=2 ping >/dev/null 2>&1; }; then
      echo "$port"
      return 0
    fi
    mt_db_is_server "$dir" "$pid" || break
    sleep 0.2
  done
  if mt_db_is_server "$dir" "$pid"; then
    echo "A MariaDB server (process $pid) runs on $dir/data but answers neither on its socket nor on port ${port:-?};" >&2
    echo "no second one is started on the same data. Its log: $dir/error.log. Stop it with" >&2
    echo "    $(mt_stop_command "$dir")" >&2
  else
    echo "The MariaDB server of $dir/data ended while it was asked." >&2
  fi
  return 1
}

# Runs the server (mariadbd and its arguments after STATE_DIR USERS LOCK) of
# the run command's STATE_DIR in its own session, beside it: so that no signal to the group of the window
# that started it reaches it. It stops the server once no process named in
# the users file USERS runs (every window gone, however it ended), holding the
# lock LOCK while it decides and stops.
mt_db_serve() {
  local dir="$1" users="$2" lock="$3" server tick arg sock=""
  shift 3
  for arg in "$@"; do
    case "$arg" in --socket=*) sock="${arg#--socket=}" ;; esac
  done
  trap '' HUP INT
  "$@" &
  server=$!
  trap 'kill -TERM "$server" 2>/dev/null; kill -CONT "$server" 2>/dev/null' TERM
  exec 8>>"$lock"
  while mt_running "$server"; do
    sleep 1 &
    tick=$!
    wait -n "$server" "$tick" 2>/dev/null || true
    kill "$tick" 2>/dev/null || true
    mt_running "$server" || break
    flock -n 8 || continue
    if [ "$(mt_live_users "$users")" -eq 0 ]; then
      mt_end_server "$server" mt_running "$server"
      wait "$server" 2>/dev/null || true
      mt_forget_socket "$dir" "$sock"
      break
    fi
    flock -u 8
  done
  wait "$server" 2>/dev/null || true
}

# Starts the server of STATE_DIR on 127.0.0.1 at PORT (or at the port it had
# before) and waits until it answers. Further arguments go to mariadbd.
# Returns 2, saying nothing, when another process holds the port (it may have
# taken it after the caller looked): the caller tries another port. With
# MT_DB_USERS and MT_DB_LOCK set (the run command), the server runs in a
# session of its own and ends once no program of the users file runs.
# A server that already runs on the folder is never joined by a second one.
mt_db_start() {
  local dir="$1" port="${2:-}" logged server missing sockdir pid running
  shift 2 || shift $#
  if running="$(mt_db_server_pid "$dir")"; then
    port="$(mt_db_answers "$dir" "$running")" || return 1
    echo "The MariaDB server of $dir/data already runs (process $running, port $port)." >&2
    return 0
  fi
  server="$(mt_program mariadbd 2>&1)" || { echo "MariaDB did not start: $server" >&2; return 1; }
  missing="$(mt_program mariadb-admin 2>&1 >/dev/null)" || { echo "MariaDB did not start: $missing" >&2; return 1; }
  [ -n "$port" ] || port="$(cat "$dir/port")"
  echo "$port" >"$dir/port"
  # The error log grows over the starts; this start's part begins here.
  logged="$(stat -c %s "$dir/error.log" 2>/dev/null || echo 0)"
  # Temporary files stay in the server's own folder: other servers on this
  # machine share nothing with it.
  mkdir -p "$dir/tmp"
  # A pid file that names no server of the folder is stale.
  rm -f "$dir/mysqld.pid"
  mt_forget_socket "$dir"
  sockdir="$(mt_socket_dir)" || { echo "MariaDB did not start: no folder for its socket could be made." >&2; return 1; }
  echo "$sockdir/mysqld.sock" >"$dir/socket"
  # shellcheck disable=SC2207
  local args=(--no-defaults $(mt_as_user) --datadir="$dir/data" --socket="$sockdir/mysqld.sock"
    --port="$port" --bind-address=127.0.0.1 --skip-name-resolve --pid-file="$dir/mysqld.pid"
    --tmpdir="$dir/tmp" --log-error="$dir/error.log" --innodb-buffer-pool-size=32M --innodb-log-file-size=16M "$@")
  if [ -n "${MT_DB_USERS:-}" ]; then
    setsid bash "$MT_DB_SCRIPT" serve "$dir" "$MT_DB_USERS" "$MT_DB_LOCK" "$server" "${args[@]}" \
      >"$dir/server.out" 2>&1 </dev/null &
  else
    "$server" "${args[@]}" >"$dir/server.out" 2>&1 </dev/null &
  fi
  pid=$!
  for _ in $(seq 1 1200); do
    if mt_db_ping "$dir"; then return 0; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # Its id may soon name another process.
  if ! mt_db_is_server "$dir" "$(cat "$dir/mysqld.pid" 2>/dev/null)"; then rm -f "$dir/mysqld.pid"; fi
  mt_forget_socket "$dir"
  if { cat "$dir/server.out"; tail -c +"$((logged + 1))" "$dir/error.log"; } 2>/dev/null \
    | grep -q "Address already in use"; then
    return 2
  fi
  echo "MariaDB did not start:" >&2
  { cat "$dir/server.out"; tail -c +"$((logged + 1))" "$dir/error.log"; } >&2 2>/dev/null || true
  echo "Its data folder is $dir/data and its log $dir/error.log. The folder and all in it must be" >&2
  echo "$(id -un 2>/dev/null || id -u)'s; removing $dir starts afresh and loses the records it holds." >&2
  return 1
}

# Stops the server of STATE_DIR, if it runs, and waits until it is gone. Only
# a process proven to be that server is signalled; a stale pid file is only
# removed.
mt_db_stop() {
  local dir="$1" pid sock=""
  if pid="$(mt_db_server_pid "$dir")"; then
    sock="$(mt_server_option "$pid" socket)"
    mt_end_server "$pid" mt_db_is_server "$dir" "$pid"
  fi
  if ! mt_db_is_server "$dir" "$(cat "$dir/mysqld.pid" 2>/dev/null)"; then rm -f "$dir/mysqld.pid"; fi
  mt_forget_socket "$dir" "$sock"
}

# Runs SQL from standard input as the server's administrator: the user who
# made the data folder, known by the socket.
mt_db_sql() {
  local dir="$1" client login
  shift
  client="$(mt_program mariadb)" || return 1
  login="$(mt_login)" || return 1
  "$client" --no-defaults --socket="$(mt_socket "$dir")" -u"$login" "$@"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  # The run command's server and its watcher (mt_db_start starts it).
  if [ "${1:-}" = serve ]; then
    shift
    mt_db_serve "$@"
    exit 0
  fi
  set -euo pipefail
  [ $# -eq 2 ] || { echo "usage: $0 stop|start STATE_DIR" >&2; exit 2; }
  # One folder, one server, however its path is spelt.
  dir="$(realpath -m -- "$2")"
  case "$1" in
    stop) mt_db_stop "$dir" ;;
    start) mt_db_start "$dir" "" ;;
    *) echo "usage: $0 stop|start STATE_DIR" >&2; exit 2 ;;
  esac
fi
