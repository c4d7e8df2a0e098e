#!/usr/bin/env bash
# Builds everything and runs the program's main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
./build/bench/ombrava_bench
