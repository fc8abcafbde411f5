#!/usr/bin/env bash
# Runs a command beside a scratch MariaDB server on 127.0.0.1 that holds the
# production tables, then stops the server and removes its data.
#
#   bash scripts/with-db.sh build/tests/test_db_rows --gtest_filter='DbRows.*'
#
# The command sees the connection in MT_DB_HOST, MT_DB_PORT, MT_DB_NAME,
# MT_DB_USER, MT_DB_PASSWORD (an account with SELECT and INSERT only) and
# MT_DB_ADMIN_USER, MT_DB_ADMIN_PASSWORD (for the tests' set-up and checks),
# and how to stop and start the server again in MT_DB_SERVER_CONTROL and
# MT_DB_SERVER_DIR.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -gt 0 ] || { echo "usage: $0 command [args...]" >&2; exit 2; }

# shellcheck source=scripts/mariadb-server.sh
. "$ROOT/scripts/mariadb-server.sh"

SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/mt-db.XXXXXX")"

stop_server() {
  # The pid file: a test may have stopped and started the server again.
  mt_db_stop "$SCRATCH"
  rm -rf "$SCRATCH"
}
trap stop_server EXIT
trap 'exit 130' INT TERM

mt_db_install "$SCRATCH" || exit 1
# A port taken between the look and the start gets another try on another port.
started=0
for _attempt in 1 2 3; do
  PORT="$(mt_free_port)"
  if mt_db_start "$SCRATCH" "$PORT"; then started=1; break; fi
done
[ "$started" -eq 1 ] || exit 1

export MT_DB_HOST=127.0.0.1
export MT_DB_PORT="$PORT"
export MT_DB_NAME=verwaltung
export MT_DB_USER=verwaltung
export MT_DB_PASSWORD="$(mt_random_secret)"
export MT_DB_ADMIN_USER=mt_admin
export MT_DB_ADMIN_PASSWORD="$(mt_random_secret)"
# A test stops and starts the server again with
#   bash "$MT_DB_SERVER_CONTROL" stop|start "$MT_DB_SERVER_DIR"
export MT_DB_SERVER_CONTROL="$ROOT/scripts/mariadb-server.sh"
export MT_DB_SERVER_DIR="$SCRATCH"

mt_db_sql "$SCRATCH" <<SQL
CREATE DATABASE \`$MT_DB_NAME\`;
CREATE USER '$MT_DB_USER'@'%' IDENTIFIED BY '$MT_DB_PASSWORD';
GRANT SELECT, INSERT ON \`$MT_DB_NAME\`.* TO '$MT_DB_USER'@'%';
CREATE USER '$MT_DB_ADMIN_USER'@'%' IDENTIFIED BY '$MT_DB_ADMIN_PASSWORD';
GRANT ALL PRIVILEGES ON *.* TO '$MT_DB_ADMIN_USER'@'%';
SQL
mt_db_sql "$SCRATCH" "$MT_DB_NAME" <"$ROOT/database/schema.sql"

set +e
"$@"
status=$?
set -e
exit "$status"
