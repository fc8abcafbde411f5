#!/usr/bin/env bash
# Writes a picture of every page (each device type's pages, the fitting,
# production and wizard pages, the review page and the record browser, the
# test-protocol window's tabs, the deviation dialog and the manual entry) in
# English and German, at the main window's default size, into a folder for a
# person to look at.
#   scripts/screenshots.sh [folder]      (default: build/screenshots)
# The pictures are taken on Qt's offscreen platform while the layout test goes
# through the pages; no display is needed. The test's faults are printed too.
set -uo pipefail
cd "$(dirname "$0")/.."
folder="${1:-build/screenshots}"
mkdir -p "$folder"
folder="$(cd "$folder" && pwd)"
if [ ! -x build/tests/test_layout ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target test_layout
fi
rm -f "$folder"/*.png
QT_QPA_PLATFORM=offscreen MT_SCREENSHOT_DIR="$folder" \
  build/tests/test_layout --gtest_filter='LayoutTest.EveryPageFitsInEnglishAndGerman' 2>&1 \
  | grep -v '^This plugin does not support'
echo "$(ls "$folder"/*.png 2>/dev/null | wc -l) pictures in $folder"
