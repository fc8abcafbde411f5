#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
#
# The production database: a site server set in the group "ProductionDatabase"
# of ~/.config/Modbus Tool/Modbus Tool.conf (Host not on this machine) is used
# as it is and nothing is started. Otherwise a MariaDB server of the user's own
# runs on 127.0.0.1 while the program runs; its data lives in
# ${XDG_DATA_HOME:-~/.local/share}/modbus-tool/mariadb. The first start creates
# it with the production tables, the program's account and database, and
# writes the connection (with a password of its own) into the settings.
#
# MT_RUN_PROGRAM names a program to run in place of the window (nothing is
# then installed or built); MT_LOCAL_DB_DIR moves the local database's folder;
# MT_LOCAL_DB_PORT is the port a first start prefers (3306).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
# shellcheck source=scripts/mariadb-server.sh
. scripts/mariadb-server.sh

CONF="${XDG_CONFIG_HOME:-$HOME/.config}/Modbus Tool/Modbus Tool.conf"
DB_DIR="${MT_LOCAL_DB_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/modbus-tool/mariadb}"
GROUP="ProductionDatabase"

if [ -n "${MT_RUN_PROGRAM:-}" ]; then
  PROGRAM=("$MT_RUN_PROGRAM" "$@")
else
  bash scripts/install-deps.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"$(nproc)" --target modbus-tool
  PROGRAM=(./build/modbus-tool "$@")
fi

# A key of the group, as the program's settings file holds it; empty when missing.
setting() {
  [ -f "$CONF" ] || return 0
  awk -v group="[$GROUP]" -v key="$1" '
    /^\[/ { inside = ($0 == group); next }
    inside { i = index($0, "="); if (i && substr($0, 1, i - 1) == key) v = substr($0, i + 1) }
    END { gsub(/^"|"$/, "", v); print v }' "$CONF"
}

# Sets key=value pairs in the group and leaves every other line of the file.
set_settings() {
  mkdir -p "$(dirname "$CONF")"
  [ -f "$CONF" ] || : >"$CONF"
  awk -v group="[$GROUP]" -v pairs="$*" '
    function rest(   i) {
      for (i = 1; i <= n; i++) if (!(keys[i] in done)) { print keys[i] "=" val[keys[i]]; done[keys[i]] = 1 }
    }
    BEGIN {
      n = split(pairs, kv, " ")
      for (i = 1; i <= n; i++) { j = index(kv[i], "="); keys[i] = substr(kv[i], 1, j - 1); val[keys[i]] = substr(kv[i], j + 1) }
    }
    /^\[/ { if (inside) rest(); inside = ($0 == group); if (inside) seen = 1; print; next }
    inside && /^$/ { rest(); print; next }
    inside { j = index($0, "="); k = substr($0, 1, j - 1); if (j && (k in val)) { print k "=" val[k]; done[k] = 1; next } }
    { print }
    END {
      if (inside) rest()
      if (!seen) { if (NR > 0) print ""; print group; rest() }
    }' "$CONF" >"$CONF.new"
  mv "$CONF.new" "$CONF"
}

HOST="$(setting Host)"
case "$HOST" in
  "") LOCAL=1 ;;   # no server named: the user's own
  127.0.0.1|localhost|::1) [ -d "$DB_DIR/data" ] && LOCAL=1 || LOCAL=0 ;;   # ours only when we made it
  *) LOCAL=0 ;;
esac
if [ "$LOCAL" -eq 0 ]; then
  exec "${PROGRAM[@]}"
fi

STARTED=0
CREATED=0
finish() {
  if [ "$STARTED" -eq 1 ]; then mt_db_stop "$DB_DIR"; fi
  # A first use that did not end leaves nothing half made for the next one.
  if [ "$CREATED" -eq 1 ]; then rm -rf "$DB_DIR"; fi
}
trap finish EXIT
trap 'exit 130' INT TERM

if [ ! -d "$DB_DIR/data" ]; then
  CREATED=1
  mt_db_install "$DB_DIR"
fi
if mt_db_ping "$DB_DIR"; then
  echo "The local production database already runs (another start of the program); it is used as it is." >&2
else
  PORT="$(setting Port)"
  [ -n "$HOST" ] && [ -n "$PORT" ] || PORT="$(mt_free_port "${MT_LOCAL_DB_PORT:-3306}")"
  STARTED=1
  mt_db_start "$DB_DIR" "$PORT"
fi

if [ -z "$HOST" ]; then
  # The program's account and database, with a password of its own.
  USER_NAME="$(setting User)"
  DATABASE="$(setting Database)"
  USER_NAME="${USER_NAME:-verwaltung}"
  DATABASE="${DATABASE:-verwaltung}"
  PASSWORD="$(mt_random_secret)"
  mt_db_sql "$DB_DIR" <<SQL
CREATE DATABASE IF NOT EXISTS \`$DATABASE\`;
CREATE USER IF NOT EXISTS '$USER_NAME'@'127.0.0.1';
ALTER USER '$USER_NAME'@'127.0.0.1' IDENTIFIED BY '$PASSWORD';
GRANT SELECT, INSERT ON \`$DATABASE\`.* TO '$USER_NAME'@'127.0.0.1';
SQL
  mt_db_sql "$DB_DIR" "$DATABASE" <database/schema.sql
  set_settings "Host=127.0.0.1" "Port=$(cat "$DB_DIR/port")" "User=$USER_NAME" "Password=$PASSWORD" \
    "Database=$DATABASE"
fi
CREATED=0
echo "Production database: MariaDB on 127.0.0.1:$(cat "$DB_DIR/port"), data in $DB_DIR" >&2

set +e
"${PROGRAM[@]}"
status=$?
set -e
exit "$status"
