#!/usr/bin/env bash
# Sets up, builds and runs every test. Usage: bash scripts/test.sh [extra ctest arguments]
# SKYREACH_PRESET=debug|release|asan picks the build (default release).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

preset=${SKYREACH_PRESET:-release}
jobs=$(nproc)

bash scripts/setup.sh
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs" "$@"
