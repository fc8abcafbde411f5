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
# The server runs while any program of the user that this command started
# runs; the last one to end stops it. It runs in a session of its own with a
# watcher beside it, so that a signal to one window's process group leaves it
# to the others, and the watcher stops it once no window is left, however the
# last one ended. One server per data folder, known by its real path: a start
# finds one that runs (by its process, not by a pid file) and uses it, its
# socket gone or not. The settings key LocalServer=true marks the connection
# as the one this command wrote, and LocalDataDir names the folder it was
# made for: when that data folder is gone (removed, or XDG_DATA_HOME set
# since), the database is made anew; another folder that is there gets a new
# password for its account. A Host on this machine that the user set by hand
# (any but 127.0.0.1) is used as it is. A port that another server took in the
# meantime is left to it: the server moves to a free one and the settings
# follow. The password goes to no command line, the settings file is the
# user's alone (0600) and so is the data folder (0700).
#
# MT_RUN_PROGRAM names a program to run in place of the window (nothing is
# then built); MT_LOCAL_DB_DIR moves the local database's folder;
# MT_LOCAL_DB_PORT is the port a first start prefers (3306).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
# shellcheck source=scripts/mariadb-server.sh
. scripts/mariadb-server.sh

CONF="${XDG_CONFIG_HOME:-$HOME/.config}/Modbus Tool/Modbus Tool.conf"
# One data folder, one server, however its path is spelt (a HOME ending in
# "/", a "//" or "/./" in XDG_DATA_HOME, a symlink on the way): its real path
# is taken once, and every start and stop compares real paths.
DB_DIR="$(realpath -m -- "${MT_LOCAL_DB_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/modbus-tool/mariadb}")"
GROUP="ProductionDatabase"

bash scripts/install-deps.sh program
if [ -n "${MT_RUN_PROGRAM:-}" ]; then
  PROGRAM=("$MT_RUN_PROGRAM" "$@")
else
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"$(nproc)" --target modbus-tool
  PROGRAM=(./build/modbus-tool "$@")
fi

# A key of the group, as the program's settings file holds it; empty when missing.
setting() {
  local v
  [ -f "$CONF" ] || return 0
  v="$(awk -v group="[$GROUP]" -v key="$1" '
    /^\[/ { inside = ($0 == group); next }
    inside { i = index($0, "="); if (i && substr($0, 1, i - 1) == key) v = substr($0, i + 1) }
    END { print v }' "$CONF")"
  if [ "${#v}" -ge 2 ] && [ "${v:0:1}" = '"' ] && [ "${v: -1}" = '"' ]; then
    # Quoted as the program's settings quote a text: \\ and \" inside.
    v="${v:1:${#v}-2}"
    v="${v//\\\\/$'\001'}"
    v="${v//\\\"/\"}"
    v="${v//$'\001'/\\}"
  else
    v="${v#\"}"
    v="${v%\"}"
  fi
  printf '%s\n' "$v"
}

# A text as a value of the settings file, quoted where the program's settings
# would read it otherwise (a list at a comma, a comment at a semicolon).
# Fails for a text that holds a control character.
ini_value() {
  local v="$1"
  case "$v" in *[[:cntrl:]]*) return 1 ;; esac
  case "$v" in
    *[\"\\,\;=\#]* | " "* | *" ") v="${v//\\/\\\\}"; printf '"%s"' "${v//\"/\\\"}" ;;
    *) printf '%s' "$v" ;;
  esac
}

# Whether the folder FOLDER (as the settings name it) is this start's
# DB_DIR, compared by real path.
this_folder() {
  [ "$(realpath -m -- "$1" 2>/dev/null)" = "$DB_DIR" ] || [ "$1" -ef "$DB_DIR" ]
}

# The settings' key that names the data folder the local connection is made
# for; none for a folder path that the settings file cannot hold.
FOLDER_KEY=()
if folder="$(ini_value "$DB_DIR")"; then FOLDER_KEY=("LocalDataDir=$folder"); fi

# Whether HOST names this machine: a loopback address, its name or one of its
# addresses. Asks no name server.
this_machine() {
  local h="${1,,}" a
  h="${h#[}"
  h="${h%]}"
  case "$h" in
    localhost | localhost. | *.localhost | 127.* | ::1 | 0:0:0:0:0:0:0:1 | ::ffff:127.* | 0.0.0.0 | ::) return 0 ;;
  esac
  [ "$h" = "$(uname -n | tr '[:upper:]' '[:lower:]')" ] && return 0
  for a in $(hostname -I 2>/dev/null); do
    [ "$h" = "${a,,}" ] && return 0
  done
  return 1
}

# Sets key=value pairs (one an argument) in the group and leaves every other
# line of the file. The pairs reach awk through its environment: a command
# line is open to every user's ps. The new file is the user's alone from its
# first byte.
set_settings() {
  local tmp src=/dev/null
  (umask 077 && mkdir -p "$(dirname "$CONF")")
  [ -f "$CONF" ] && src="$CONF"
  tmp="$(mktemp "$CONF.XXXXXX")"
  MT_PAIRS="$(printf '%s\n' "$@")" awk -v group="[$GROUP]" '
    function rest(   i) {
      for (i = 1; i <= n; i++) if (!(keys[i] in done)) { print keys[i] "=" val[keys[i]]; done[keys[i]] = 1 }
    }
    BEGIN {
      n = split(ENVIRON["MT_PAIRS"], kv, "\n")
      for (i = 1; i <= n; i++) { j = index(kv[i], "="); keys[i] = substr(kv[i], 1, j - 1); val[keys[i]] = substr(kv[i], j + 1) }
    }
    /^\[/ { if (inside) rest(); inside = ($0 == group); if (inside) seen = 1; print; next }
    inside && /^$/ { rest(); print; next }
    inside { j = index($0, "="); k = substr($0, 1, j - 1); if (j && (k in val)) { print k "=" val[k]; done[k] = 1; next } }
    { print }
    END {
      if (inside) rest()
      if (!seen) { if (NR > 0) print ""; print group; rest() }
    }' "$src" >"$tmp" || { rm -f "$tmp"; return 1; }
  mv -f "$tmp" "$CONF"
}

# A settings file written before it held a password may be open to others.
if [ -f "$CONF" ]; then chmod go-rwx "$CONF" 2>/dev/null || true; fi

# The data folder the settings' local connection was made for, when it is
# another one than this start's (XDG_DATA_HOME or MT_LOCAL_DB_DIR changed).
other_folder() {
  local made
  made="$(setting LocalDataDir)"
  [ "$(setting LocalServer)" = true ] && [ -n "$made" ] && ! this_folder "$made" && printf '%s\n' "$made"
}

set_by_hand() {
  echo "The settings name a database server on this machine (Host=$HOST) that this command did not set up: no database is started; the program connects to it as set." >&2
}
HOST="$(setting Host)"
case "$HOST" in
  "") LOCAL=1 ;;   # no server named: the user's own
  127.0.0.1)
    # Ours when this command wrote it (or, from before that mark, when our data
    # is there), unless the user has since set a port other than our server's;
    # one it wrote for another data folder is ours too.
    if other_folder >/dev/null || { { [ "$(setting LocalServer)" = true ] || [ -d "$DB_DIR/data" ]; } \
      && { [ ! -f "$DB_DIR/port" ] || [ "$(setting Port)" = "$(cat "$DB_DIR/port")" ]; }; }; then
      LOCAL=1
    else
      LOCAL=0
      set_by_hand
    fi ;;
  *)
    # Our server listens on 127.0.0.1 alone, the only Host this command
    # writes: another name of this machine (::1, localhost, its own name) was
    # set by hand.
    LOCAL=0
    if this_machine "$HOST"; then set_by_hand; fi ;;
esac
if [ "$LOCAL" -eq 0 ]; then
  exec "${PROGRAM[@]}"
fi
# A folder of the user's that MT_LOCAL_DB_DIR names is used only when it is
# new, empty or made by the set-up: nothing in it is changed otherwise. (The
# default folder lies in the program's own place; an earlier version's data
# there bears no mark.)
if [ -n "${MT_LOCAL_DB_DIR:-}" ] && mt_db_holds_foreign "$DB_DIR"; then
  if [ -e "$DB_DIR/data" ]; then
    echo "The local production database was not set up: $DB_DIR/data is not a data folder that this set-up made; it is left as it is, and so is all in $DB_DIR." >&2
  else
    echo "The local production database was not set up: $DB_DIR (MT_LOCAL_DB_DIR) holds files that its set-up did not make; they are left as they are." >&2
  fi
  echo "Move them away, or name a new or empty folder in MT_LOCAL_DB_DIR." >&2
  exit 1
fi
# A server program that is missing or cannot run is named before anything is made.
mt_db_programs || { echo "The local production database cannot be started; nothing was made." >&2; exit 1; }

# Beside the data folder, so that they outlive a first start that is undone.
# The lock orders the starts and ends of this user's programs and the
# server's watcher: one at a time starts, sets up or stops the server. The
# users file names this command while it starts and the programs that use
# the server, by process id and start time: a program killed by a signal
# drops out by itself, and one whose run command was killed still counts.
LOCK="$DB_DIR.lock"
USERS="$DB_DIR.users"
(umask 077 && mkdir -p "$(dirname "$DB_DIR")" && : >>"$LOCK" && : >>"$USERS")
exec 9>>"$LOCK"
if ! flock -w 900 9; then
  echo "Another start or end of the program holds $LOCK; try again." >&2
  exit 1
fi
# The data folder was removed while a window still uses its server: that
# server is the window's, and nothing is made beside it.
if [ ! -d "$DB_DIR/data" ] && RUNNING="$(mt_db_server_pid "$DB_DIR")"; then
  echo "The local production database's data folder $DB_DIR/data is gone, but its server still runs (process $RUNNING) for a window of the program: nothing is made, and that server is left as it is." >&2
  echo "Close the program's windows, or stop it with $(mt_stop_command "$DB_DIR"); then start again." >&2
  exit 1
fi
# The settings' connection is another folder's, whose server a window still
# uses: it keeps its connection, and nothing is made.
if OTHER="$(other_folder)" && RUNNING="$(mt_db_server_pid "$(realpath -m -- "$OTHER")")"; then
  echo "The settings hold the connection of the local production database in $OTHER, whose server runs (process $RUNNING) for a window of the program; this start's data folder is $DB_DIR: nothing is changed." >&2
  echo "Close the program's windows first, or start it with the same XDG_DATA_HOME and MT_LOCAL_DB_DIR as they were." >&2
  exit 1
fi
export MT_DB_USERS="$USERS" MT_DB_LOCK="$LOCK"
echo "$$ $(mt_started_at $$)" >>"$USERS"

CREATED=0
finish() {
  # Already held while setting up; taken again after the program.
  flock 9
  if [ "$CREATED" -eq 1 ]; then
    # A first use that failed leaves nothing half made for the next one (one
    # killed outright leaves no whole data folder, which the next one redoes).
    mt_db_stop "$DB_DIR"
    mt_db_undo "$DB_DIR"
    mt_live_users "$USERS" $$ >/dev/null
  elif [ "$(mt_live_users "$USERS" $$)" -eq 0 ]; then
    mt_db_stop "$DB_DIR"
  fi
}
trap finish EXIT
trap 'exit 130' INT TERM
# A logout hangs up the run command with its program: the trap lets the program
# close in its own time, then the exit stops the server if it was the last.
trap 'exit 129' HUP

# Another start may have finished the first set-up while this one waited; one
# that was cut off (a forced logout, a power loss) left no whole data folder
# and is done again. A folder whose set-up ended (the settings name it) is
# never made anew; one that is gone while the settings hold the connection
# this command wrote is.
HOST="$(setting Host)"
SETUP=0
SAVED_PORT=""
if [ -z "$HOST" ]; then
  SETUP=1
elif [ ! -d "$DB_DIR/data" ] && [ "$(setting LocalServer)" = true ]; then
  SETUP=1
  echo "The local production database's data folder $DB_DIR/data is not there: it is made anew." >&2
elif OTHER="$(other_folder)"; then
  # The settings hold the password of another folder's account: this
  # folder's account gets a new one, and the settings name this folder.
  SETUP=1
  SAVED_PORT="$(cat "$DB_DIR/port" 2>/dev/null || true)"
  echo "The settings held the connection of the local production database in $OTHER; this start's is in $DB_DIR: its account gets a new password, and the settings now name this folder." >&2
else
  SAVED_PORT="$(setting Port)"
fi
# A connection written before the mark existed: the port of our data tells
# it. One written before the settings named its folder was made for this one.
if [ "$SETUP" -eq 0 ] && mt_db_made "$DB_DIR" && [ -z "$(setting LocalDataDir)" ] \
  && { [ "$(setting LocalServer)" = true ] || [ "$(setting Port)" = "$(cat "$DB_DIR/port" 2>/dev/null)" ]; }; then
  set_settings "LocalServer=true" "${FOLDER_KEY[@]}"
fi
if [ ! -d "$DB_DIR/data" ] || { [ "$SETUP" -eq 1 ] && ! mt_db_made "$DB_DIR"; }; then
  CREATED=1
  mt_db_install "$DB_DIR" 9>&-
fi
if ! chmod 700 "$DB_DIR" "$DB_DIR/data" 2>/dev/null; then
  echo "The local production database's folder $DB_DIR or its data/ is not $(id -un 2>/dev/null || id -u)'s: the server cannot use it." >&2
  echo "Give it back to that user, or remove $DB_DIR to start afresh (that loses the records it holds)." >&2
  exit 1
fi
if RUNNING="$(mt_db_server_pid "$DB_DIR")" && ! mt_db_ping "$DB_DIR" && [ "$(mt_live_users "$USERS")" -le 1 ]; then
  # Left by windows that are all gone, without its socket or not answering:
  # ended, and started afresh with a socket of its own.
  echo "A server of $DB_DIR/data that no window uses any more still ran (process $RUNNING); it is started afresh." >&2
  mt_db_stop "$DB_DIR"
fi
if RUNNING="$(mt_db_server_pid "$DB_DIR")"; then
  # Its socket may be gone (the folder of the last login's runtime files):
  # it is then used over its port.
  PORT="$(mt_db_answers "$DB_DIR" "$RUNNING")" || exit 1
  if [ "$SETUP" -eq 1 ] && ! mt_db_ping "$DB_DIR"; then
    echo "The local production database runs (process $RUNNING) but its socket is gone, which its set-up needs." >&2
    echo "Close the program's windows, or stop it with $(mt_stop_command "$DB_DIR"); then start again." >&2
    exit 1
  fi
  echo "The local production database already runs (process $RUNNING, another start of the program); it is used as it is." >&2
  echo "$PORT" >"$DB_DIR/port"
  if [ -n "$SAVED_PORT" ] && [ "$PORT" != "$SAVED_PORT" ]; then set_settings "Port=$PORT"; fi
else
  want="${SAVED_PORT:-${MT_LOCAL_DB_PORT:-3306}}"
  started=0
  for _attempt in 1 2 3 4 5 6 7 8; do
    PORT="$(mt_free_port "$want")"
    rc=0
    # The server must not hold the lock.
    mt_db_start "$DB_DIR" "$PORT" 9>&- || rc=$?
    if [ "$rc" -eq 0 ]; then started=1; break; fi
    [ "$rc" -eq 2 ] || exit 1
    want=""   # taken between the look and the start: any free port
  done
  if [ "$started" -eq 0 ]; then
    echo "MariaDB did not start: every port tried was taken." >&2
    exit 1
  fi
  if [ -n "$SAVED_PORT" ] && [ "$PORT" != "$SAVED_PORT" ]; then
    echo "Port $SAVED_PORT is taken by another server; the local production database now uses port $PORT." >&2
    set_settings "Port=$PORT"
  fi
fi

if [ "$SETUP" -eq 1 ]; then
  # The program's account and database, with a password of its own; the
  # statements reach the server through a pipe.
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
    "Database=$DATABASE" "LocalServer=true" "${FOLDER_KEY[@]}"
fi
CREATED=0
echo "Production database: MariaDB on 127.0.0.1:$(cat "$DB_DIR/port"), data in $DB_DIR" >&2

# The program enters the users file under its own process id (this subshell
# becomes the program), then lets other starts and ends go on.
set +e
(
  me=$BASHPID
  echo "$me $(mt_started_at "$me")" >>"$USERS"
  flock -u 9
  exec 9>&-
  exec "${PROGRAM[@]}"
)
status=$?
set -e
exit "$status"
