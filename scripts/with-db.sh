#!/usr/bin/env bash
# Runs a command beside a scratch MariaDB server on 127.0.0.1 that holds the
# production tables, then stops the server and removes its data.
#
#   bash scripts/with-db.sh build/tests/test_db_rows --gtest_filter='DbRows.*'
#
# The command sees the connection in MT_DB_HOST, MT_DB_PORT, MT_DB_NAME,
# MT_DB_USER, MT_DB_PASSWORD (an account with SELECT and INSERT only) and
# MT_DB_ADMIN_USER, MT_DB_ADMIN_PASSWORD (for the tests' set-up and checks).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -gt 0 ] || { echo "usage: $0 command [args...]" >&2; exit 2; }

SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/mt-db.XXXXXX")"
SOCKET="$SCRATCH/mysqld.sock"
SERVER_PID=""

stop_server() {
  if [ -n "$SERVER_PID" ] && kill -0 "$SERVER_PID" 2>/dev/null; then
    kill "$SERVER_PID" 2>/dev/null || true
    for _ in $(seq 1 300); do
      kill -0 "$SERVER_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$SERVER_PID" 2>/dev/null || true
  fi
  rm -rf "$SCRATCH"
}
trap stop_server EXIT
trap 'exit 130' INT TERM

# A port on which nothing answers.
free_port() {
  local p
  for _ in $(seq 1 200); do
    p=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return 0; fi
  done
  return 1
}

random_secret() {
  head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9'
}

AS_USER=()
[ "$(id -u)" -ne 0 ] || AS_USER=(--user=root)

mariadb-install-db --no-defaults --datadir="$SCRATCH/data" "${AS_USER[@]}" \
  --auth-root-authentication-method=socket --skip-test-db >"$SCRATCH/install.log" 2>&1 \
  || { cat "$SCRATCH/install.log" >&2; exit 1; }

# The server's temporary files stay in the scratch folder: servers of other
# runs share nothing with it. A port taken between the look and the start
# gets another try on another port.
mkdir -p "$SCRATCH/tmp"
ready=0
for _attempt in 1 2 3; do
  PORT="$(free_port)"
  mariadbd --no-defaults "${AS_USER[@]}" --datadir="$SCRATCH/data" --socket="$SOCKET" \
    --port="$PORT" --bind-address=127.0.0.1 --skip-name-resolve --pid-file="$SCRATCH/mysqld.pid" \
    --tmpdir="$SCRATCH/tmp" --log-error="$SCRATCH/error.log" --innodb-buffer-pool-size=32M \
    --innodb-log-file-size=16M >"$SCRATCH/server.out" 2>&1 &
  SERVER_PID=$!
  for _ in $(seq 1 300); do
    if mariadb-admin --no-defaults --socket="$SOCKET" -uroot ping >/dev/null 2>&1; then ready=1; break; fi
    kill -0 "$SERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  [ "$ready" -ne 1 ] || break
  kill -0 "$SERVER_PID" 2>/dev/null && break   # running but not answering: no retry helps
done
if [ "$ready" -ne 1 ]; then
  echo "MariaDB did not start:" >&2
  cat "$SCRATCH/server.out" "$SCRATCH/error.log" >&2 || true
  exit 1
fi

export MT_DB_HOST=127.0.0.1
export MT_DB_PORT="$PORT"
export MT_DB_NAME=verwaltung
export MT_DB_USER=verwaltung
export MT_DB_PASSWORD="$(random_secret)"
export MT_DB_ADMIN_USER=mt_admin
export MT_DB_ADMIN_PASSWORD="$(random_secret)"

mariadb --no-defaults --socket="$SOCKET" -uroot <<SQL
CREATE DATABASE \`$MT_DB_NAME\`;
CREATE USER '$MT_DB_USER'@'%' IDENTIFIED BY '$MT_DB_PASSWORD';
GRANT SELECT, INSERT ON \`$MT_DB_NAME\`.* TO '$MT_DB_USER'@'%';
CREATE USER '$MT_DB_ADMIN_USER'@'%' IDENTIFIED BY '$MT_DB_ADMIN_PASSWORD';
GRANT ALL PRIVILEGES ON *.* TO '$MT_DB_ADMIN_USER'@'%';
SQL
mariadb --no-defaults --socket="$SOCKET" -uroot "$MT_DB_NAME" <"$ROOT/database/schema.sql"

set +e
"$@"
status=$?
set -e
exit "$status"
