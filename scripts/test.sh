#!/usr/bin/env bash
# Installs what is missing, builds, starts what the tests need and runs every test.
# The database tests run beside a scratch MariaDB server that scripts/with-db.sh
# starts and stops; the same script runs one test binary by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd build
# Qt's runtime folder for a user without a session, else made in /tmp.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -p -m 700 runtime
  export XDG_RUNTIME_DIR="$PWD/runtime"
fi
# Nothing the tests make may stay in /tmp.
bash ../scripts/tmp-check.sh list > tmp-before.txt
status=0
bash ../scripts/with-db.sh ctest --output-on-failure -j"$(nproc)" || status=$?
bash ../scripts/tmp-check.sh since tmp-before.txt || status=1
exit "$status"
