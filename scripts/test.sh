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
bash ../scripts/with-db.sh ctest --output-on-failure -j"$(nproc)"
