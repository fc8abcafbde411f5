#!/usr/bin/env bash
# A private MariaDB server in a folder of its own: the functions that
# scripts/with-db.sh (scratch server of the tests) and scripts/run.sh (the
# user's local production database) share. Source it for the functions, or
# run it to stop or start again a server that one of them set up:
#
#   bash scripts/mariadb-server.sh stop  STATE_DIR
#   bash scripts/mariadb-server.sh start STATE_DIR
#
# STATE_DIR holds data/ (the data folder), mysqld.sock, mysqld.pid, port,
# error.log and server.out.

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

# Creates the data folder STATE_DIR/data with a root account that only the
# local socket reaches.
mt_db_install() {
  local dir="$1"
  # Only its owner reaches the data and the socket.
  (umask 077 && mkdir -p "$dir")
  chmod 700 "$dir"
  # shellcheck disable=SC2046
  mariadb-install-db --no-defaults --datadir="$dir/data" $(mt_as_user) \
    --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1 \
    || { cat "$dir/install.log" >&2; return 1; }
  chmod 700 "$dir/data"
}

mt_db_ping() {
  mariadb-admin --no-defaults --socket="$1/mysqld.sock" -u"$(id -un)" ping >/dev/null 2>&1
}

# Starts the server of STATE_DIR on 127.0.0.1 at PORT (or at the port it had
# before) and waits until it answers. Further arguments go to mariadbd.
# Returns 2, saying nothing, when another process holds the port (it may have
# taken it after the caller looked): the caller tries another port.
mt_db_start() {
  local dir="$1" port="${2:-}" logged
  shift 2 || shift $#
  [ -n "$port" ] || port="$(cat "$dir/port")"
  echo "$port" >"$dir/port"
  # The error log grows over the starts; this start's part begins here.
  logged="$(stat -c %s "$dir/error.log" 2>/dev/null || echo 0)"
  # Temporary files stay in the server's own folder: other servers on this
  # machine share nothing with it.
  mkdir -p "$dir/tmp"
  # shellcheck disable=SC2046
  mariadbd --no-defaults $(mt_as_user) --datadir="$dir/data" --socket="$dir/mysqld.sock" \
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
  if { cat "$dir/server.out"; tail -c +"$((logged + 1))" "$dir/error.log"; } 2>/dev/null \
    | grep -q "Address already in use"; then
    return 2
  fi
  echo "MariaDB did not start:" >&2
  cat "$dir/server.out" "$dir/error.log" >&2 2>/dev/null || true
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
}

# Runs SQL from standard input as the server's administrator: the user who
# made the data folder, known by the socket.
mt_db_sql() {
  local dir="$1"
  shift
  mariadb --no-defaults --socket="$dir/mysqld.sock" -u"$(id -un)" "$@"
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
