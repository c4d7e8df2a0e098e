#!/usr/bin/env bash
# Builds everything and runs every test. Tests that open windows run on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
xvfb-run -a -s "-screen 0 2560x1440x24" \
    ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600
