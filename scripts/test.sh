#!/usr/bin/env bash
# Builds everything and runs every test. Test programs that open windows start a virtual
# display of their own (tests/support/own-display.sh); the run itself has no display, so no
# test can open a window on the user's screen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY \
    ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600
