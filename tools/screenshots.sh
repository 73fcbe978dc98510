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
PELION_SHOT_DIR=$PWD/docs QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x700x24" "$build/bin/gui_test_audit_window" --gtest_filter='AuditScreenshots.*'
ls -l docs/*.png
