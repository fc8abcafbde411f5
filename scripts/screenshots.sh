#!/usr/bin/env bash
# Writes a picture of every page (each device type's pages, the fitting,
# production and wizard pages, the review page and the record browser, the
# test-protocol window's tabs, the deviation dialog and the manual entry) in
# English and German, at the main window's default size, into a folder for a
# person to look at; with a scratch database (scripts/with-db.sh) also the
# record browser listing a stored row and that row's review page.
#   scripts/screenshots.sh [folder]      (default: build/screenshots)
# The pictures are taken on Qt's offscreen platform while the layout tests go
# through the pages; no display is needed. The tests' faults are printed too.
# Of the folder's files only the pictures of this script's last run there are
# replaced (named in its .modbus-tool-screenshots); nothing else is touched.
set -uo pipefail
cd "$(dirname "$0")/.."
folder="${1:-build/screenshots}"
mkdir -p "$folder"
folder="$(cd "$folder" && pwd)"
targets=()
[ -x build/tests/test_layout ] || targets+=(--target test_layout)
[ -x build/tests/test_db_layout ] || targets+=(--target test_db_layout)
if [ ${#targets[@]} -gt 0 ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build "${targets[@]}"
fi

taken="$(mktemp -d "${TMPDIR:-/tmp}/mt-screenshots.XXXXXX")"
trap 'rm -rf "$taken"' EXIT
QT_QPA_PLATFORM=offscreen MT_SCREENSHOT_DIR="$taken" \
  build/tests/test_layout --gtest_filter='LayoutTest.EveryPageFitsInEnglishAndGerman' 2>&1 \
  | grep -v '^This plugin does not support'
QT_QPA_PLATFORM=offscreen MT_SCREENSHOT_DIR="$taken" \
  bash scripts/with-db.sh build/tests/test_db_layout --gtest_filter='DbLayout.BrowserAndReviewShowWholeTextsInBothLanguages' 2>&1 \
  | grep -v '^This plugin does not support' \
  || echo "the stored-row pictures: the test above failed or the scratch database did not start"

list="$folder/.modbus-tool-screenshots"
if [ -f "$list" ]; then
  while IFS= read -r name; do
    # Plain names of pictures only: the list cannot reach outside the folder.
    case "$name" in */* | .* | '' | *[!A-Za-z0-9_.-]*) continue ;; *.png) rm -f -- "$folder/$name" ;; esac
  done <"$list"
fi
(cd "$taken" && find . -maxdepth 1 -name '*.png' -printf '%f\n' | sort) >"$list"
find "$taken" -maxdepth 1 -name '*.png' -exec mv -f -t "$folder" {} +
echo "$(wc -l <"$list") pictures in $folder"
