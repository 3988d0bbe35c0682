#!/usr/bin/env bash
# Nightly soak (not in CI): builds the sanitizer build (asan preset: address + undefined
# behaviour, leaks) and runs the soak test for 2 hours of game time: the city headless at four
# times the default population (--population 4) with the soak bot at the controls. Fails on a
# crash, a sanitizer report, a non-finite transform, an entity count or resident memory that
# keeps climbing, a population or police counter below 0 or above its cap, or the player under
# the ground (below -10 m) in any frame. The scratch folder (the bot's script, the --stats lines,
# the dump, the program's stderr) is kept: its path is in the output.
#
#   bash tests/soak/nightly.sh                      # 2 h of game time, bot seed 1, population x4
#   SKYREACH_SOAK_SECONDS=1800 SKYREACH_SOAK_SEED=7 bash tests/soak/nightly.sh
#   SKYREACH_SOAK_POPULATION=1 bash tests/soak/nightly.sh   # at the default population
#   SKYREACH_PRESET=release bash tests/soak/nightly.sh   # without the sanitizers (faster)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

preset=${SKYREACH_PRESET:-asan}
export SKYREACH_SOAK_SECONDS=${SKYREACH_SOAK_SECONDS:-7200}
export SKYREACH_SOAK_SEED=${SKYREACH_SOAK_SEED:-1}
export SKYREACH_SOAK_POPULATION=${SKYREACH_SOAK_POPULATION:-4}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
export KEEP_SCRATCH=1

cmake --preset "$preset"
cmake --build --preset "$preset" -j "$(nproc)" --target test_soak skyreach
start=$(date +%s)
log=$(mktemp -t skyreach-soak-XXXXXX.log)
# The test preset carries the sanitizer options; the soak takes far longer than its timeout.
status=0
ctest --preset "$preset" -R '^Soak\.' --timeout 36000 --output-on-failure -V >"$log" 2>&1 || status=$?
grep -E "soak:|Passed|Failed|Failure|Sanitizer|runtime error|under the ground" "$log" || true
echo "nightly soak: preset $preset, ${SKYREACH_SOAK_SECONDS} s of game time, seed ${SKYREACH_SOAK_SEED}," \
     "population x${SKYREACH_SOAK_POPULATION}:" \
     "$(( $(date +%s) - start )) s wall, exit $status (full output: $log)"
exit "$status"
