#!/usr/bin/env bash
# Builds everything and runs every test. Test programs that open windows start a virtual
# display of their own (tests/support/own-display.sh). The run itself points at a display that
# no server runs: without DISPLAY, JUCE would fall back to ":0", which may be the user's screen
# or another test program's own display, so no test can reach either.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
env -u WAYLAND_DISPLAY -u XAUTHORITY DISPLAY=:65000 \
    ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600
