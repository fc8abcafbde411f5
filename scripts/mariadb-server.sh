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

# The server's programs lie in /usr/sbin and /usr/bin, and an ordinary login's
# PATH has no /usr/sbin: they are looked for there whatever the caller's PATH.
# Prints the program's path, or says which Debian package brings it.
mt_program() {
  local name="$1" d
  for d in /usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin; do
    if [ -x "$d/$name" ]; then echo "$d/$name"; return 0; fi
  done
  if d="$(type -P "$name")"; then echo "$d"; return 0; fi
  local package=mariadb-client
  case "$name" in mariadbd|mariadb-install-db) package=mariadb-server ;; esac
  echo "$name was not found: it comes with the Debian package $package (sudo apt-get install $package)." >&2
  return 1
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

# mariadbd refuses to run as root unless told to.
mt_as_user() {
  if [ "$(id -u)" -eq 0 ]; then echo "--user=root"; fi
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

# Creates the data folder STATE_DIR/data with a root account that only the
# local socket reaches. The set-up fills a folder beside it, which becomes
# data/ only once it is whole; what a set-up that was cut off left behind is
# removed first.
mt_db_install() {
  local dir="$1" installer login
  installer="$(mt_program mariadb-install-db 2>&1)" || { echo "MariaDB could not be set up: $installer" >&2; return 1; }
  login="$(mt_login)" || return 1
  # Only its owner reaches the data and the socket.
  (umask 077 && mkdir -p "$dir")
  chmod 700 "$dir"
  rm -rf "$dir/data.new" "$dir/tmp"
  mt_db_made "$dir" || rm -rf "$dir/data"
  (umask 077 && mkdir "$dir/tmp")
  # The set-up's temporary tables stay in the folder of its own: a server that
  # starts with the shared /tmp removes every temporary table it finds there,
  # those of another set-up that runs at the same time included.
  # shellcheck disable=SC2046
  TMPDIR="$dir/tmp" "$installer" --no-defaults --datadir="$dir/data.new" $(mt_as_user) \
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

# Removes the socket's folder of a server of STATE_DIR that runs no more.
mt_forget_socket() {
  local sock
  sock="$(mt_socket "$1")" || return 0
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
  "$admin" --no-defaults --socket="$sock" -u"$login" ping >/dev/null 2>&1
}

# Starts the server of STATE_DIR on 127.0.0.1 at PORT (or at the port it had
# before) and waits until it answers. Further arguments go to mariadbd.
# Returns 2, saying nothing, when another process holds the port (it may have
# taken it after the caller looked): the caller tries another port.
mt_db_start() {
  local dir="$1" port="${2:-}" logged server missing sockdir
  shift 2 || shift $#
  server="$(mt_program mariadbd 2>&1)" || { echo "MariaDB did not start: $server" >&2; return 1; }
  missing="$(mt_program mariadb-admin 2>&1 >/dev/null)" || { echo "MariaDB did not start: $missing" >&2; return 1; }
  [ -n "$port" ] || port="$(cat "$dir/port")"
  echo "$port" >"$dir/port"
  # The error log grows over the starts; this start's part begins here.
  logged="$(stat -c %s "$dir/error.log" 2>/dev/null || echo 0)"
  # Temporary files stay in the server's own folder: other servers on this
  # machine share nothing with it.
  mkdir -p "$dir/tmp"
  mt_forget_socket "$dir"
  sockdir="$(mt_socket_dir)" || { echo "MariaDB did not start: no folder for its socket could be made." >&2; return 1; }
  echo "$sockdir/mysqld.sock" >"$dir/socket"
  # shellcheck disable=SC2046
  "$server" --no-defaults $(mt_as_user) --datadir="$dir/data" --socket="$sockdir/mysqld.sock" \
    --port="$port" --bind-address=127.0.0.1 --skip-name-resolve --pid-file="$dir/mysqld.pid" \
    --tmpdir="$dir/tmp" --log-error="$dir/error.log" --innodb-buffer-pool-size=32M --innodb-log-file-size=16M "$@" \
    >"$dir/server.out" 2>&1 </dev/null &
  local pid=$!
  for _ in $(seq 1 1200); do
    if mt_db_ping "$dir"; then return 0; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # Its id may soon name another process.
  rm -f "$dir/mysqld.pid"
  mt_forget_socket "$dir"
  if { cat "$dir/server.out"; tail -c +"$((logged + 1))" "$dir/error.log"; } 2>/dev/null \
    | grep -q "Address already in use"; then
    return 2
  fi
  echo "MariaDB did not start:" >&2
  { cat "$dir/server.out"; tail -c +"$((logged + 1))" "$dir/error.log"; } >&2 2>/dev/null || true
  return 1
}

# Whether process PID runs; one that ended and waits to be reaped (a server
# whose starter is gone waits for init) does not.
mt_running() {
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  stat="${stat##*) }"
  [ "${stat:0:1}" != Z ]
}

# Stops the server of STATE_DIR, if it runs, and waits until it is gone.
mt_db_stop() {
  local dir="$1" pid
  pid="$(cat "$dir/mysqld.pid" 2>/dev/null || true)"
  [ -n "$pid" ] || return 0
  if mt_running "$pid"; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 600); do
      mt_running "$pid" || break
      sleep 0.1
    done
    if mt_running "$pid"; then kill -9 "$pid" 2>/dev/null || true; fi
  fi
  rm -f "$dir/mysqld.pid"
  mt_forget_socket "$dir"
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
  set -euo pipefail
  [ $# -eq 2 ] || { echo "usage: $0 stop|start STATE_DIR" >&2; exit 2; }
  case "$1" in
    stop) mt_db_stop "$2" ;;
    start) mt_db_start "$2" "" ;;
    *) echo "usage: $0 stop|start STATE_DIR" >&2; exit 2 ;;
  esac
fi
