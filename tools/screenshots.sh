#!/usr/bin/env bash
# Takes the README's screenshots (docs/*.png) from a virtual X display.
#   tools/screenshots.sh [BUILD_DIR]     BUILD_DIR defaults to build/default
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
mkdir -p docs
PELION_SHOT_DIR=$PWD/docs QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x960x24" "$build/bin/gui_test_screenshots"
PELION_SHOT_DIR=$PWD/docs QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x960x24" "$build/bin/gui_test_dialog_screenshots"
PELION_SHOT_DIR=$PWD/docs QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x700x24" "$build/bin/gui_test_datalog_screenshots"
# The live windows, the record view and the historical review on a
# 1024 x 700 screen and at 200 % scale, framed by a window manager.
for run in "1024x700 1 _1024x700" "2048x1400 2 _scale2"; do
  set -- $run
  PELION_SHOT_DIR=$PWD/docs PELION_SHOT_SUFFIX=$3 QT_SCALE_FACTOR=$2 QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 $1x24" bash -c \
      "openbox >/dev/null 2>&1 & sleep 1; $build/bin/gui_test_fit_screenshots && $build/bin/graphs_test_graph_screenshots"
done
PELION_SHOT_DIR=$PWD/docs QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1600x1200x24" "$build/bin/gui_test_progress_pane" --gtest_filter='*Screenshot*'
PELION_SHOT_DIR=$PWD/docs QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x700x24" "$build/bin/gui_test_audit_window" --gtest_filter='AuditScreenshots.*'
ls -l docs/*.png
